/*
 * Restores the state between runs: settings and live values are reloaded first, then the trackers'
 * leftovers cleared.
 */
#include "plugin_state.h"

#include "shared_state.h"
#include "trackers/horse_tracker.h"
#include "trackers/landmark_models.h"
#include "trackers/vehicle_tracker.h"

void resetPluginState(const char* settingsFile) {
    loadSharedState(settingsFile);
    forgetLandmarkHashes();
    vehicleQueryFirst = 0;
    vehicleQuerySecond = 0;
    playerHorseHandle = 0;
}
