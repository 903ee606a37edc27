// Vehicles. Around the sweep's branches: a vehicle query for every vehicle, an eligibility test
// and a hold condition, and two steps for every vehicle after its branch (the wagon-fence release
// and the index block) that read the slot again, so they see what a release left there.
#include "vehicle_tracker.h"

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

int32_t vehicleQueryFirst;
int32_t vehicleQuerySecond;

static EntityHandle vehicleHandles[handleCapacity];

static bool holdConditionMet(EntityHandle vehicle, const Vector3& position) {
    bool term;
    if (callInt(native::vehicleTermTest, vehicle, -1) != 0) {
        term = true;
    } else {
        EntityHandle ped = callInt(native::vehiclePedQuery, vehicle);
        term = callInt(native::corpseTest, ped, 1) != 0;
    }
    bool inTown = isInTown(position.x, position.y, position.z) != 0; // asked whatever the term
    if (!inTown && term) return true;
    if (vehicleQuerySecond == 0) return true;
    return callInt(native::vehicleIndexGuard, vehicle) == 0;
}

static void wagonFenceRelease(const PlayerView& player, EntityHandle* slot) {
    if (callInt(native::namedAssetTest, game::wagonFenceName) == 0) return;
    if (callInt(native::playerVehicleQuery, player.character, 1) != *slot) return;
    if (callInt(native::markerQuery, player.character) != game::wagonMarker) return;
    callVoid(native::vehicleRelease, slot); // no guard, held or exclusion query before it
}

static void indexBlock(EntityHandle* slot) {
    if (callInt(native::vehicleIndexGuard, *slot) == 0) return;
    for (int32_t index = 0; index < game::vehicleIndexCount; ++index) {
        EntityHandle part = callInt(native::vehicleIndexedEntity, *slot, index);
        callVoid(native::entityOptionCall, part, game::vehicleIndexOption, 1);
    }
}

static void vehicleEntitySteps(const Tracker& tracker, const PlayerView& player, int slotIndex) {
    EntityHandle* slot = &tracker.handles[slotIndex]; // read afresh at every step
    Vector3 position = callVector3(native::positionQuery, *slot, 1, 1);
    callVoid(native::vehicleQuery, *slot, &vehicleQueryFirst, &vehicleQuerySecond);
    bool held = callInt(native::heldQuery, *slot) != 0;
    Distance distance = distanceFrom(player.position, position);

    bool candidate = false;
    if (!held) {
        // All four values are asked before any is tested.
        int32_t model = callInt(native::modelQuery, *slot);
        bool modelExcluded = callInt(native::vehicleModelExcluded, model) != 0;
        int32_t marker = callInt(native::markerQuery, *slot);
        float away = measure(distance);
        candidate = withinRange(away, *tracker.addRange) && !modelExcluded && marker != game::wagonMarker;
    }
    if (candidate) {
        // A candidate that fails the hold condition goes to neither branch.
        if (holdConditionMet(*slot, position)) holdBranch(tracker, *slot);
    } else {
        releaseBranch(tracker, distance, slotIndex, held);
    }

    wagonFenceRelease(player, slot);
    indexBlock(slot);
}

static const Tracker vehicleRow = {
    .categoryFlag = &sharedState.trackVehicles,
    .enumerate = worldGetAllVehicles,
    .addRange = &sharedState.addRange,
    .releaseNative = native::vehicleRelease,
    .handles = vehicleHandles,
    .entitySteps = vehicleEntitySteps,
};

void vehicleTracker() {
    runTracker(vehicleRow);
}
