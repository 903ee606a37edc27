#include "plugin_state.h"

#include "governor/record.h"
#include "shared_state.h"
#include "trackers/horse_tracker.h"
#include "trackers/object_tracker.h"
#include "trackers/vehicle_tracker.h"

// One line per tracker that keeps state (the weapon and corpse trackers keep none); each resets its
// state whole. tests/state_test.cpp dirties every one and finds it fresh after this.
void resetPluginState(const char* settingsFile) {
    loadSharedState(settingsFile);
    resetObjectTrackerState();
    resetVehicleTrackerState();
    resetHorseTrackerState();
    resetRecordState(); // and the trackers' counts with it
}
