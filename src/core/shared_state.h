// SharedState: the settings read at load and the live values that the script threads share.
// Written by the load sequence before any script thread runs; afterwards only governorThread
// writes frameCounter, secondStamp, frameRateHealthy, worldReady and the two live ranges.
// The trackers read every field directly, without locks, and tolerate a value one pass old.
#pragma once
#include <stdint.h>

struct SharedState {
    bool trackObjects;
    bool trackWeapons;
    bool trackCorpses;
    bool trackVehicles;
    bool trackLivingHorses;
    int32_t addRange;
    int32_t horseAddRange;
    int32_t townDeletionRange;       // live: moved by the governor
    int32_t wildernessDeletionRange; // live: moved by the governor
    int32_t townDeletionCeiling;
    int32_t wildernessDeletionCeiling;
    bool governorEnabled;
    int32_t lowestAcceptableFps;
    int32_t frameCounter;
    int64_t secondStamp; // calendar seconds
    bool frameRateHealthy;
    bool worldReady;
};

extern SharedState sharedState;

// The load sequence. The module's static initialiser runs it once; tests run it again after
// putting a settings file in place.
void loadSharedState();

extern const char settingsPath[]; // ".\\KelmTarrow.ini", resolved against the current directory
