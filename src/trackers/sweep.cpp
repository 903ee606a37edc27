#include "sweep.h"

#include "core/shared_state.h"
#include "host/natives.h"

// ---- measuring ----

float distanceBetween(float x1, float y1, float z1, float x2, float y2, float z2) {
    return callFloat(native::distanceQuery, x1, y1, z1, x2, y2, z2);
}

int32_t isInTown(float x, float y, float z) {
    return callInt(native::townTest, x, y, z, 1);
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

void holdBranch(const Tracker& tracker, EntityHandle entity) {
    if (!sharedState.frameRateHealthy && sharedState.governorEnabled) return; // no new holds while poor
    if (callInt(native::guardQuery) != 0) return;
    callVoid(native::holdCall, entity, 1, 1);
    if (tracker.afterHold) tracker.afterHold(entity);
}

void heldPedOption(EntityHandle ped) {
    callVoid(native::entityOptionCall, ped, game::heldPedOption, 1);
}

bool beyondZoneRange(Distance& distance) {
    const Vector3& at = distance.to;
    int32_t range =
        isInTown(at.x, at.y, at.z) != 0 ? sharedState.townDeletionRange : sharedState.wildernessDeletionRange;
    return beyondRange(measure(distance), range);
}

void releaseTail(const Tracker& tracker, int slot, bool held) {
    EntityHandle* handle = &tracker.handles[slot];
    if (callInt(native::guardQuery) != 0) return;
    if (!held) return; // only what is held is released
    if (callWord64(native::exclusionQuery, signExtended(*handle)) != 0) return;
    callVoid(tracker.releaseNative, static_cast<void*>(handle)); // may rewrite the slot
}

void releaseBranch(const Tracker& tracker, Distance& distance, int slot, bool held) {
    bool beyond =
        tracker.beyondReleaseRange ? tracker.beyondReleaseRange(distance) : beyondZoneRange(distance);
    if (beyond) releaseTail(tracker, slot, held);
}

// ---- the sweep ----

void sweepEntity(const Tracker& tracker, const Vector3& playerPosition, int slot) {
    EntityHandle entity = tracker.handles[slot];
    Vector3 position = callVector3(native::positionQuery, entity, 1, 1);
    bool held = callInt(native::heldQuery, entity) != 0;
    Distance distance = distanceFrom(playerPosition, position);
    if (!held && withinRange(measure(distance), *tracker.addRange) &&
        (!tracker.eligible || tracker.eligible(entity))) {
        holdBranch(tracker, entity);
        return;
    }
    releaseBranch(tracker, distance, slot, held);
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
    if (tracker.afterEnumeration) {
        tracker.afterEnumeration(player);
    } else {
        player.position = callVector3(native::positionQuery, player.character, 1, 1);
    }
    for (int slot = 0; slot < count; ++slot) {
        if (tracker.entitySteps) {
            tracker.entitySteps(tracker, player, slot);
        } else {
            sweepEntity(tracker, player.position, slot);
        }
    }
}

void runTracker(const Tracker& tracker) {
    if (!*tracker.categoryFlag) return;
    do {
        sweepPass(tracker);
        scriptWait(0);
    } while (*tracker.categoryFlag);
}
