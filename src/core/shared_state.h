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

// The governor never shrinks a live deletion range below this, nor grows one past its ceiling.
constexpr int32_t deletionRangeFloor = 300;

// One setting of the file: where it stands, its default, and the field it fills. A flag is true
// when its value is not 0; a number is taken as read.
struct Setting {
    const char* section;
    const char* key;
    int32_t defaultValue;
    bool SharedState::*flag;     // set for a flag, else null
    int32_t SharedState::*value; // set for a number, else null
};

// The eleven settings, in the order the load sequence reads them.
constexpr int settingCount = 11;
extern const Setting settings[settingCount];
// Keys of section TARROW that older files carry. They are not read and have no effect.
constexpr int retiredSettingCount = 2;
extern const char* const retiredSettingKeys[retiredSettingCount];

// The load sequence, from the settings file at path. The module's static initialiser runs it once
// with settingsPath; tests run it again with a file of their own.
void loadSharedState(const char* path);

extern const char settingsPath[]; // ".\\KelmTarrow.ini", resolved against the current directory
