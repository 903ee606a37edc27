// The settings table on its own, so that the tools that only read it (the fuzzers, the check) need
// nothing else of the plugin.
#include "shared_state.h"

const Setting settings[settingCount] = {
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

const char* const retiredSettingKeys[retiredSettingCount] = {"Enable_Land_Mark", "Max_Land_Marks"};
