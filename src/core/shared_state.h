// SharedState: the settings read at load and the live values that the script threads share.
// Written by the load sequence before any script thread runs; afterwards only governorThread
// writes frameCounter, secondStamp, frameRateHealthy, worldReady and the two live ranges.
// The trackers read every field directly, without locks, and tolerate a value one pass old.
#pragma once
#include <stddef.h>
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

// How a setting's value is counted, as the tools name it to a player.
enum class SettingUnit : uint8_t { OnOff, Distance, FramesPerSecond };
inline constexpr const char* settingUnitNames[] = {"0 or 1", "distance", "frames per second"};

// An add range is judged with each deletion range that hands back what it takes in: what lies
// between them, in a player's words.
struct RangePair {
    int32_t SharedState::*deletionRange;
    const char* thingThere; // "in a town, a thing"
};

// One setting of the file: where it stands, its default, and the field it fills. A flag is true
// when its value is not 0; a number is taken as read. The rest is what the tools say of it: the
// shipped INI, the guide, the README, the settings check and the playground.
struct Setting {
    const char* section;
    const char* key;
    int32_t defaultValue;
    bool SharedState::*flag;     // set for a flag, else null
    int32_t SharedState::*value; // set for a number, else null
    // A live range, which the governor moves: the field that keeps what was read.
    int32_t SharedState::*ceiling;
    SettingUnit unit;
    // The player's note: the shipped INI's above the key (followed there by "Default N."), and the
    // playground's beside it.
    const char* note;
    // What a value does: above 0 (a flag: on), with {} standing for the value; and at 0 or below.
    const char* means;
    const char* meansAtZero;
    // How to write it when it does not read as it looks; null: a whole number, such as the default.
    const char* howToWrite;
    // Judged with: a category, the add range that takes its things in; an add range, what it takes
    // in and the deletion ranges it must stay within; a setting that acts only while a flag is on,
    // that flag.
    int32_t SharedState::*addRange;
    const char* takesIn; // "things"
    RangePair pairs[2];
    bool SharedState::*onlyWhile;
};

// The settings, in the order the load sequence reads them. Defined in this header, so that every
// count of them is the table's own, and the tools that only read it (the fuzzers, the check) link
// nothing of the plugin.
// clang-format off
inline constexpr Setting settings[] = {
    {"TARROW", "Track_Vehicles", 1, &SharedState::trackVehicles, nullptr, nullptr, SettingUnit::OnOff,
     "Wagons, carts, coaches and other vehicles.",
     "vehicles are kept while you are near", "vehicles are not kept",
     "Write 1 to keep them, or 0 not to.", &SharedState::addRange, nullptr, {}, nullptr},
    {"TARROW", "Track_Weapons", 1, &SharedState::trackWeapons, nullptr, nullptr, SettingUnit::OnOff,
     "Weapons dropped on the ground.",
     "weapons are kept while you are near", "weapons are not kept",
     "Write 1 to keep them, or 0 not to.", &SharedState::addRange, nullptr, {}, nullptr},
    {"TARROW", "Track_Corpses", 1, &SharedState::trackCorpses, nullptr, nullptr, SettingUnit::OnOff,
     "Bodies of people and animals.",
     "corpses are kept while you are near", "corpses are not kept",
     "Write 1 to keep them, or 0 not to.", &SharedState::addRange, nullptr, {}, nullptr},
    {"TARROW", "Track_Objects", 1, &SharedState::trackObjects, nullptr, nullptr, SettingUnit::OnOff,
     "Loose objects of the world: crates, barrels, signs and the like.",
     "objects are kept while you are near", "objects are not kept",
     "Write 1 to keep them, or 0 not to.", &SharedState::addRange, nullptr, {}, nullptr},
    {"TARROW", "Track_Living_Horses", 1, &SharedState::trackLivingHorses, nullptr, nullptr, SettingUnit::OnOff,
     "Living horses outside towns (never your own horse).",
     "living horses are kept while you are near", "living horses are not kept",
     "Write 1 to keep them, or 0 not to.", &SharedState::horseAddRange, nullptr, {}, nullptr},
    {"RANGE", "Add_To_Tracking_Range", 60, nullptr, &SharedState::addRange, nullptr, SettingUnit::Distance,
     "Distance within which a vehicle, weapon, body or object is taken into keeping.",
     "things are taken into keeping within {} of you", "nothing is ever taken into keeping",
     nullptr, nullptr, "things",
     {{&SharedState::townDeletionRange, "in a town, a thing"},
      {&SharedState::wildernessDeletionRange, "outside towns, a thing"}}, nullptr},
    {"RANGE", "Add_To_Tracking_Range_Living_Horses", 30, nullptr, &SharedState::horseAddRange, nullptr,
     SettingUnit::Distance,
     "The same for living horses.",
     "living horses are taken into keeping within {} of you", "no living horse is ever taken into keeping",
     nullptr, nullptr, "living horses", {{&SharedState::wildernessDeletionRange, "a living horse"}}, nullptr},
    {"RANGE", "Deletion_Range_In_Town", 300, nullptr, &SharedState::townDeletionRange,
     &SharedState::townDeletionCeiling, SettingUnit::Distance,
     "Once you are farther than this from a kept thing in a town, it is handed back to the game, which "
     "may then clear it away.",
     "kept things in towns are handed back once you are farther than {}",
     "kept things in towns are handed back as soon as they are kept", nullptr, nullptr, nullptr, {}, nullptr},
    {"RANGE", "Deletion_Range_Wilderness", 600, nullptr, &SharedState::wildernessDeletionRange,
     &SharedState::wildernessDeletionCeiling, SettingUnit::Distance,
     "The same for kept things outside towns.",
     "kept things outside towns are handed back once you are farther than {}",
     "kept things outside towns are handed back as soon as they are kept", nullptr, nullptr, nullptr, {},
     nullptr},
    {"PERFORMANCE", "Should_Use_Lowest_Acceptable_FPS", 1, &SharedState::governorEnabled, nullptr, nullptr,
     SettingUnit::OnOff,
     "1: while the frame rate is at or below Lowest_Acceptable_FPS, keep nothing new and shrink both "
     "deletion ranges, down to 300 at the least, by at most 10 a second (about 7 a second at 20 to 30 "
     "fps); once the frame rate is good again they grow back, up to the values in RANGE, by at most 40 "
     "a second (about 20 a second at 60 fps). A drop in frame rate is acted on up to 5.8 s later. "
     "0: never back off.",
     "Tarrow backs off when the frame rate drops", "Tarrow never backs off when the frame rate drops",
     "Write 1 to back off, or 0 not to.", nullptr, nullptr, {}, nullptr},
    {"PERFORMANCE", "Lowest_Acceptable_FPS", 30, nullptr, &SharedState::lowestAcceptableFps, nullptr,
     SettingUnit::FramesPerSecond,
     "Frames per second: a second counts as good only when more frames than this are drawn in it, so "
     "with V-Sync or a frame cap at 60, write less than 60 (50, say).",
     "the frame rate counts as good only above {}",
     "every frame rate counts as good, so Tarrow never backs off", nullptr, nullptr, nullptr, {},
     &SharedState::governorEnabled},
};
// clang-format on
constexpr int settingCount = sizeof settings / sizeof settings[0];
static_assert(sizeof settingUnitNames / sizeof settingUnitNames[0] ==
                  static_cast<size_t>(SettingUnit::FramesPerSecond) + 1,
              "a name for each SettingUnit");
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
