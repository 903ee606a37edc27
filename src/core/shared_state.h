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
// How long a tracker sleeps while the game is paused, and the governor while it loads.
constexpr uint32_t pauseMilliseconds = 10000;

// One setting of the file: where it stands, its default, and the field it fills. A flag is true
// when its value is not 0; a number is taken as read.
struct Setting {
    const char* section;
    const char* key;
    int32_t defaultValue;
    bool SharedState::*flag;     // set for a flag, else null
    int32_t SharedState::*value; // set for a number, else null
};

// The settings, in the order the load sequence reads them. Defined in this header, so that every
// count of them is the table's own, and the tools that only read it (the fuzzers, the check) link
// nothing of the plugin.
// clang-format off
inline constexpr Setting settings[] = {
    {"TARROW", "Track_Vehicles", 1, &SharedState::trackVehicles, nullptr},
    {"TARROW", "Track_Weapons", 1, &SharedState::trackWeapons, nullptr},
    {"TARROW", "Track_Corpses", 1, &SharedState::trackCorpses, nullptr},
    {"TARROW", "Track_Objects", 1, &SharedState::trackObjects, nullptr},
    {"TARROW", "Track_Living_Horses", 1, &SharedState::trackLivingHorses, nullptr},
    {"RANGE", "Add_To_Tracking_Range", 60, nullptr, &SharedState::addRange},
    {"RANGE", "Add_To_Tracking_Range_Living_Horses", 30, nullptr, &SharedState::horseAddRange},
    {"RANGE", "Deletion_Range_In_Town", 300, nullptr, &SharedState::townDeletionRange},
    {"RANGE", "Deletion_Range_Wilderness", 600, nullptr, &SharedState::wildernessDeletionRange},
    {"PERFORMANCE", "Should_Use_Lowest_Acceptable_FPS", 1, &SharedState::governorEnabled, nullptr},
    {"PERFORMANCE", "Lowest_Acceptable_FPS", 30, nullptr, &SharedState::lowestAcceptableFps},
};
// clang-format on
constexpr int settingCount = sizeof settings / sizeof settings[0];
// Keys of section TARROW that older files carry. They are not read and have no effect.
inline constexpr const char* retiredSettingKeys[] = {"Enable_Land_Mark", "Max_Land_Marks"};
constexpr int retiredSettingCount = sizeof retiredSettingKeys / sizeof retiredSettingKeys[0];

// The load sequence, from the settings file at path. The shipped module's static initialiser
// (module_load.cpp) runs it once with settingsPath; the tests, the check and the tools run it when
// and with what file they mean to.
void loadSharedState(const char* path);

extern const char settingsPath[]; // ".\\KelmTarrow.ini", resolved against the current directory

// Whether the load found its settings file (host/platform.h's SettingsFileState), for the record.
extern int settingsFileAtLoad; // a SettingsFileState
