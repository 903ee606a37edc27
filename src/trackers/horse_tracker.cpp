// Living horses, among the listed peds: a ped filter, a hold decision and a release rule of their
// own, and for every listed ped a step that releases the player's horse, which is never kept.
#include "horse_tracker.h"

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

EntityHandle playerHorseHandle;

static EntityHandle pedHandles[handleCapacity];

static bool passesModelTest(EntityHandle ped) {
    int32_t model = callInt(native::modelQuery, ped);
    return callInt(native::horseModelTest, model) != 0;
}

static bool isFree(EntityHandle ped) {
    return callInt(native::horseFreeTest, ped, -1) != 0;
}

// Replaces the zone and distance steps of the release branch.
static bool beyondHorseReleaseRange(EntityHandle ped, const Vector3& position, Distance& distance) {
    float away = measure(distance);
    if (beyondRange(away, sharedState.wildernessDeletionRange)) return true; // whatever the zone
    bool modelPasses = passesModelTest(ped);
    bool free = isFree(ped);
    if (!(modelPasses && !free) && isInTown(position.x, position.y, position.z) == 0) return false;
    return beyondRange(away, sharedState.townDeletionRange);
}

static void horseDecision(const Tracker& tracker, const PlayerView& player, const Vector3& position,
                          int slotIndex) {
    EntityHandle* slot = &tracker.handles[slotIndex];
    // Both halves of each of the first two tests are asked before either is tested.
    bool held = callInt(native::heldQuery, *slot) != 0;
    bool inTown = isInTown(position.x, position.y, position.z) != 0;
    Distance distance = distanceFrom(player.position, position);
    if (!held && !inTown) {
        bool blocked = callInt(native::horseBlockTest, *slot) != 0;
        float away = measure(distance);
        if (!blocked && withinRange(away, *tracker.addRange) && passesModelTest(*slot) && isFree(*slot) &&
            *slot != playerHorseHandle) {
            holdBranch(tracker, *slot); // stopped by a gate, it goes to neither branch
            return;
        }
    }
    if (beyondHorseReleaseRange(*slot, position, distance)) releaseTail(tracker, slotIndex, held);
}

static void horseEntitySteps(const Tracker& tracker, const PlayerView& player, int slotIndex) {
    EntityHandle* slot = &tracker.handles[slotIndex]; // read afresh at every step
    Vector3 position = callVector3(native::positionQuery, *slot, 1, 1);
    int32_t playerId = callInt(native::playerIdQuery);
    callVoid(native::playerHorseQuery, playerId, &playerHorseHandle);
    if (callInt(native::pedKindQuery, *slot) == game::horsePedKind)
        horseDecision(tracker, player, position, slotIndex);

    // The player's horse: released whenever listed, held and passing the model test, with no
    // distance, guard or exclusion query; the slot may already hold what a release left there.
    if (*slot == playerHorseHandle && callInt(native::heldQuery, playerHorseHandle) != 0 &&
        passesModelTest(playerHorseHandle))
        callVoid(native::pedRelease, &playerHorseHandle);
}

static const Tracker horseRow = {
    .categoryFlag = &sharedState.trackLivingHorses,
    .enumerate = worldGetAllPeds,
    .addRange = &sharedState.horseAddRange,
    .releaseNative = native::pedRelease,
    .handles = pedHandles,
    .afterHold = heldPedOption,
    .entitySteps = horseEntitySteps,
};

void horseTracker() {
    runTracker(horseRow);
}
