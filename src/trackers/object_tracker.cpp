// Loose world objects, the module's main script. Before the sweep's own steps every object passes
// two filter groups and a model exclusion that leave it alone altogether, and in the release
// branch a landmark is measured against a fixed distance instead of its zone's deletion range.
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "landmark_models.h"
#include "sweep.h"

constexpr float landmarkReleaseDistance = 1200.0f;

static EntityHandle objectHandles[handleCapacity];
static EntityHandle excludedModelEntity; // asked once per pass; only its model is used
static uint32_t objectModel;             // the model of the object in hand, asked by the model exclusion

// Asked once per pass, in place of the player's position.
static void queryExcludedModelEntity(PlayerView& player) {
    excludedModelEntity = callInt(native::excludedModelEntityQuery, signExtended(player.character));
}

static bool skippedByFilters(EntityHandle object) {
    // First group: all three are asked, whatever the first answers.
    bool skip = callInt(native::objectFilterFirst, object) != 0;
    if (callWord64(native::exclusionQuery, signExtended(object)) != 0) skip = true;
    if (callInt(native::objectFilterSecond, object) != 0) skip = true;
    if (skip) return true;

    // Second group: the first nonzero answer ends it; only the last one skips.
    if (callInt(native::objectPassFirst, object) == 0 && callInt(native::objectPassSecond, object) == 0 &&
        callInt(native::objectPassThird, object) == 0 && callInt(native::objectSkipLast, object) != 0)
        return true;

    objectModel = static_cast<uint32_t>(callInt(native::modelQuery, object));
    return objectModel == static_cast<uint32_t>(callInt(native::modelQuery, excludedModelEntity));
}

static void objectEntitySteps(const Tracker& tracker, const PlayerView& player, int slot) {
    // Each object is measured from the player's position as it is asked now.
    Vector3 playerPosition = callVector3(native::positionQuery, player.character, 1, 1);
    if (skippedByFilters(tracker.handles[slot])) return;
    sweepEntity(tracker, playerPosition, slot);
}

// The model is the one the model exclusion just asked for: the landmark test asks the game nothing.
static bool beyondObjectReleaseRange(Distance& distance) {
    if (isLandmarkModel(objectModel)) return measure(distance) > landmarkReleaseDistance;
    return beyondZoneRange(distance);
}

static const Tracker objectRow = {
    .categoryFlag = &sharedState.trackObjects,
    .enumerate = worldGetAllObjects,
    .addRange = &sharedState.addRange,
    .releaseNative = native::objectRelease,
    .handles = objectHandles,
    .beyondReleaseRange = beyondObjectReleaseRange,
    .afterEnumeration = queryExcludedModelEntity,
    .entitySteps = objectEntitySteps,
};

void objectTracker() {
    runTracker(objectRow);
}
