/*
 * Puts the distance and town questions to the game and builds the default release rule on them,
 * with each distance cached in its entity so that later steps reuse it.
 */
#include "sweep.h"

#include "core/shared_state.h"
#include "host/natives.h"

TrackerCounts trackerCounts[trackedCategoryCount];

// ---- measuring ----

static float distanceBetween(float x1, float y1, float z1, float x2, float y2, float z2) {
    return callFloat(native::distanceQuery, x1, y1, z1, x2, y2, z2);
}

int32_t isInTown(const Vector3& at) {
    return callInt(native::townTest, at.x, at.y, at.z, 1);
}

float measure(Distance& distance) {
    // Both ends must be final before the first call; moving either afterwards leaves the old
    // value.
    if (!distance.measured) {
        const Vector3& a = distance.from;
        const Vector3& b = distance.to;
        distance.value = distanceBetween(a.x, a.y, a.z, b.x, b.y, b.z);
        distance.measured = true;
    }
    return distance.value;
}

// ---- pieces the departures build on ----

void heldPedOption(EntityHandle ped) {
    callVoid(native::entityOptionCall, ped, game::heldPedOption, 1);
}

bool beyondZoneRange(ListedEntity& entity) {
    // Asked in its own statement, so the town question precedes any distance question.
    int32_t range =
        isInTown(entity.position) != 0 ? sharedState.townDeletionRange : sharedState.wildernessDeletionRange;
    return beyondRange(measure(entity.distance), range);
}
