// Loose world objects, the module's main script. Before the sweep's own steps every object passes
// two filter groups and a model exclusion that leave it alone altogether, and in the release
// branch a landmark is measured against a fixed distance instead of its zone's deletion range.
#include "object_tracker.h"

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "landmark_models.h"
#include "sweep.h"

static EntityHandle objectHandles[handleCapacity];

// Asked once per pass, in place of the player's position.
static void queryExcludedModelEntity(const PlayerView& player) {
    objectTrackerState.excludedModelEntity =
        callInt(native::excludedModelEntityQuery, signExtended(player.character));
}

static bool skippedByFilters(EntityHandle handle) {
    // The skip group: all three are asked, whatever the first answers.
    bool skip = callInt(native::objectFilterFirst, handle) != 0;
    if (callWord64(native::exclusionQuery, signExtended(handle)) != 0) skip = true;
    if (callInt(native::objectFilterSecond, handle) != 0) skip = true;
    if (skip) return true;

    // The let-through group: the first nonzero answer ends it; only the last one skips.
    if (callInt(native::objectPassFirst, handle) == 0 && callInt(native::objectPassSecond, handle) == 0 &&
        callInt(native::objectPassThird, handle) == 0 && callInt(native::objectSkipLast, handle) != 0)
        return true;

    uint32_t model = static_cast<uint32_t>(callInt(native::modelQuery, handle));
    objectTrackerState.model = model;
    return model ==
           static_cast<uint32_t>(callInt(native::modelQuery, objectTrackerState.excludedModelEntity));
}

static bool admitObject(const PlayerView& player, ListedEntity& object) {
    // Each object is measured from the player's position as it is asked now.
    object.distance.from = callVector3(native::positionQuery, player.character, 1, 1);
    return !skippedByFilters(object.handle);
}

// The model is the one the model exclusion asked for: the landmark test asks the game nothing.
static bool beyondObjectReleaseRange(ListedEntity& object) {
    if (isLandmarkModel(objectTrackerState.model)) return measure(object.distance) > landmarkReleaseDistance;
    return beyondZoneRange(object);
}

// ---- the row, and the state its hooks leave for each other ----

ObjectTrackerState objectTrackerState;

static const Tracker objectRow = {
    .categoryFlag = &sharedState.trackObjects,
    .enumerate = worldGetAllObjects,
    .addRange = &sharedState.addRange,
    .releaseNative = native::objectRelease,
    .handles = objectHandles,
    .counts = &trackerCounts[TrackedObjects],
    .replacesPlayerPosition = queryExcludedModelEntity,
    .admit = admitObject,
    .beyondReleaseRange = beyondObjectReleaseRange,
};

void objectTracker() {
    runTracker(objectRow);
}
