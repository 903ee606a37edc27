#include "shared_state.h"

#include "../host/platform.h"

SharedState sharedState;

const char settingsPath[] = ".\\KelmTarrow.ini";

static bool readFlag(const char* section, const char* key) {
    return readSettingInt(section, key, 1, settingsPath) != 0;
}

void loadSharedState() {
    sharedState.frameCounter = 0;
    sharedState.frameRateHealthy = false;
    sharedState.worldReady = false;

    sharedState.trackVehicles = readFlag("TARROW", "Track_Vehicles");
    sharedState.trackWeapons = readFlag("TARROW", "Track_Weapons");
    sharedState.trackCorpses = readFlag("TARROW", "Track_Corpses");
    sharedState.trackObjects = readFlag("TARROW", "Track_Objects");
    sharedState.trackLivingHorses = readFlag("TARROW", "Track_Living_Horses");

    sharedState.addRange = readSettingInt("RANGE", "Add_To_Tracking_Range", 60, settingsPath);
    sharedState.horseAddRange =
        readSettingInt("RANGE", "Add_To_Tracking_Range_Living_Horses", 30, settingsPath);
    sharedState.townDeletionRange = readSettingInt("RANGE", "Deletion_Range_In_Town", 300, settingsPath);
    sharedState.wildernessDeletionRange =
        readSettingInt("RANGE", "Deletion_Range_Wilderness", 600, settingsPath);

    sharedState.governorEnabled =
        readSettingInt("PERFORMANCE", "Should_Use_Lowest_Acceptable_FPS", 1, settingsPath) != 0;
    sharedState.lowestAcceptableFps =
        readSettingInt("PERFORMANCE", "Lowest_Acceptable_FPS", 30, settingsPath);

    sharedState.townDeletionCeiling = sharedState.townDeletionRange;
    sharedState.wildernessDeletionCeiling = sharedState.wildernessDeletionRange;

    sharedState.secondStamp = calendarSeconds();
}

// Static initialisation: the settings are in place before DllMain sees process attach.
[[maybe_unused]] static const bool settingsLoaded = (loadSharedState(), true);
