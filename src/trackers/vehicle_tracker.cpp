// Vehicles. Around the sweep's branches: a vehicle query for every vehicle, a hold decision of its
// own with a hold condition, and two steps for every vehicle after its branch (the wagon-fence
// release and the index block) that read the slot again, so they see what a release left there.
#include "vehicle_tracker.h"

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

static EntityHandle vehicleHandles[handleCapacity];

static void askVehicleQuery(const ListedEntity& vehicle) {
    callVoid(native::vehicleQuery, vehicle.handle, &vehicleTrackerState.vehicleQueryFirst,
             &vehicleTrackerState.vehicleQuerySecond);
}

static bool holdConditionMet(const ListedEntity& vehicle) {
    bool term;
    if (callInt(native::vehicleTermTest, vehicle.handle, -1) != 0) {
        term = true;
    } else {
        EntityHandle ped = callInt(native::vehiclePedQuery, vehicle.handle);
        term = callInt(native::corpseTest, ped, 1) != 0;
    }
    bool inTown = isInTown(vehicle.position) != 0; // asked whatever the term
    if (!inTown && term) return true;
    if (vehicleTrackerState.vehicleQuerySecond == 0) return true;
    return callInt(native::vehicleIndexGuard, vehicle.handle) == 0;
}

static Branch vehicleDecision(const Tracker& tracker, ListedEntity& vehicle) {
    if (vehicle.held) return Branch::Release;
    // All four values are asked before any is tested.
    int32_t model = callInt(native::modelQuery, vehicle.handle);
    bool modelExcluded = callInt(native::vehicleModelExcluded, model) != 0;
    int32_t marker = callInt(native::markerQuery, vehicle.handle);
    float away = measure(vehicle.distance);
    if (!withinRange(away, *tracker.addRange) || modelExcluded || marker == game::wagonMarker)
        return Branch::Release;
    // A candidate that fails the hold condition goes to neither branch.
    return holdConditionMet(vehicle) ? Branch::Hold : Branch::Neither;
}

static void wagonFenceRelease(const PlayerView& player, EntityHandle* slotAddress) {
    if (callInt(native::namedAssetTest, game::wagonFenceName) == 0) return;
    if (callInt(native::playerVehicleQuery, player.character, 1) != *slotAddress) return;
    if (callInt(native::markerQuery, player.character) != game::wagonMarker) return;
    callVoid(native::vehicleRelease, slotAddress); // no guard, held or exclusion query before it
    ++trackerCounts[TrackedVehicles].releases;
}

static void indexBlock(const EntityHandle* slotAddress) {
    if (callInt(native::vehicleIndexGuard, *slotAddress) == 0) return;
    for (int32_t index = 0; index < game::vehicleIndexCount; ++index) {
        EntityHandle part = callInt(native::vehicleIndexedEntity, *slotAddress, index);
        callVoid(native::entityOptionCall, part, game::vehicleIndexOption, 1);
    }
}

static void afterVehicleBranches(const PlayerView& player, ListedEntity& vehicle) {
    wagonFenceRelease(player, vehicle.slotAddress);
    indexBlock(vehicle.slotAddress);
}

// ---- the row, and the state the game writes through its addresses ----

VehicleTrackerState vehicleTrackerState;

static const Tracker vehicleRow = {
    .categoryFlag = &sharedState.trackVehicles,
    .enumerate = worldGetAllVehicles,
    .addRange = &sharedState.addRange,
    .releaseNative = native::vehicleRelease,
    .handles = vehicleHandles,
    .counts = &trackerCounts[TrackedVehicles],
    .afterPosition = askVehicleQuery,
    .decide = vehicleDecision,
    .afterBranches = afterVehicleBranches,
};

void vehicleTracker() {
    runTracker(vehicleRow);
}
