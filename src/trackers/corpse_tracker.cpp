// Corpses: of every listed ped, only those the game's corpse test accepts are held.
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

static EntityHandle pedHandles[handleCapacity];

// Asked only for a ped that is not held and lies within the add range.
static bool isCorpse(const ListedEntity& ped) {
    return callInt(native::corpseTest, ped.handle, 1) != 0;
}

static const Tracker corpseRow = {
    .categoryFlag = &sharedState.trackCorpses,
    .enumerate = worldGetAllPeds,
    .addRange = &sharedState.addRange,
    .releaseNative = native::pedRelease,
    .handles = pedHandles,
    .counts = &trackerCounts[TrackedCorpses],
    .eligible = isCorpse,
    .afterHold = heldPedOption,
};

void corpseTracker() {
    runTracker(corpseRow);
}
