// Dropped weapons: every listed pickup, whatever it holds, is the sweep's without departure.
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

static EntityHandle pickupHandles[handleCapacity];

static const Tracker weaponRow = {
    .categoryFlag = &sharedState.trackWeapons,
    .enumerate = worldGetAllPickups,
    .addRange = &sharedState.addRange,
    .releaseNative = native::objectRelease, // pickups go back as objects do
    .handles = pickupHandles,
    .counts = &trackerCounts[TrackedWeapons],
};

void weaponTracker() {
    runTracker(weaponRow);
}
