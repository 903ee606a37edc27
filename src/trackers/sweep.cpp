#include "sweep.h"

#include "core/shared_state.h"
#include "host/natives.h"

// ---- measuring ----

float distanceBetween(float x1, float y1, float z1, float x2, float y2, float z2) {
    return callFloat(native::distanceQuery, x1, y1, z1, x2, y2, z2);
}

int32_t isInTown(const Vector3& at) {
    return callInt(native::townTest, at.x, at.y, at.z, 1);
}

float measure(Distance& distance) {
    if (!distance.measured) {
        const Vector3& a = distance.from;
        const Vector3& b = distance.to;
        distance.value = distanceBetween(a.x, a.y, a.z, b.x, b.y, b.z);
        distance.measured = true;
    }
    return distance.value;
}

// ---- branches ----

static void holdBranch(const Tracker& tracker, EntityHandle entity) {
    if (!sharedState.frameRateHealthy && sharedState.governorEnabled) return; // no new holds while poor
    if (callInt(native::guardQuery) != 0) return;
    callVoid(native::holdCall, entity, 1, 1);
    if (tracker.afterHold) tracker.afterHold(entity);
}

void heldPedOption(EntityHandle ped) {
    callVoid(native::entityOptionCall, ped, game::heldPedOption, 1);
}

bool beyondZoneRange(ListedEntity& entity) {
    int32_t range =
        isInTown(entity.position) != 0 ? sharedState.townDeletionRange : sharedState.wildernessDeletionRange;
    return beyondRange(measure(entity.distance), range);
}

static void releaseBranch(const Tracker& tracker, ListedEntity& entity) {
    bool beyond = tracker.beyondReleaseRange ? tracker.beyondReleaseRange(entity) : beyondZoneRange(entity);
    if (!beyond) return;
    if (callInt(native::guardQuery) != 0) return;
    if (!entity.held) return; // only what is held is released
    if (callWord64(native::exclusionQuery, signExtended(*entity.slotAddress)) != 0) return;
    callVoid(tracker.releaseNative, static_cast<void*>(entity.slotAddress)); // may rewrite the slot
}

// ---- the sweep ----

static Branch holdDecision(const Tracker& tracker, ListedEntity& entity) {
    if (!entity.held && withinRange(measure(entity.distance), *tracker.addRange) &&
        (!tracker.eligible || tracker.eligible(entity)))
        return Branch::hold;
    return Branch::release;
}

static void sweepEntity(const Tracker& tracker, const PlayerView& player, int slot) {
    ListedEntity entity{};
    entity.slot = slot;
    entity.slotAddress = &tracker.handles[slot];
    entity.handle = *entity.slotAddress;
    entity.distance.from = player.position;
    if (!tracker.admit || tracker.admit(player, entity)) {
        entity.position = callVector3(native::positionQuery, entity.handle, 1, 1);
        entity.distance.to = entity.position;
        if (!tracker.afterPosition || tracker.afterPosition(entity)) {
            entity.held = callInt(native::heldQuery, entity.handle) != 0;
            Branch branch = tracker.decide ? tracker.decide(tracker, entity) : holdDecision(tracker, entity);
            if (branch == Branch::hold) holdBranch(tracker, entity.handle); // a closed gate: neither
            if (branch == Branch::release) releaseBranch(tracker, entity);
        }
    }
    if (tracker.afterBranches) tracker.afterBranches(player, entity);
}

static void sweepPass(const Tracker& tracker) {
    PlayerView player{};
    player.character = callInt(native::playerCharacterQuery);
    if (!sharedState.worldReady) return;
    if (callInt(native::guardQuery) != 0) {
        int32_t playerId = callInt(native::playerIdQuery);
        if (callInt(native::readinessTest, playerId) != 0) {
            scriptWait(10000); // paused: sleep, then the pass ends as always
            return;
        }
    }
    int count = tracker.enumerate(tracker.handles, handleCapacity);
    if (count > handleCapacity) count = handleCapacity; // never read past the array
    if (tracker.replacesPlayerPosition) {
        tracker.replacesPlayerPosition(player);
    } else {
        player.position = callVector3(native::positionQuery, player.character, 1, 1);
    }
    for (int slot = 0; slot < count; ++slot)
        sweepEntity(tracker, player, slot);
}

void runTracker(const Tracker& tracker) {
    if (!*tracker.categoryFlag) return;
    do {
        sweepPass(tracker);
        scriptWait(0);
    } while (*tracker.categoryFlag);
}
