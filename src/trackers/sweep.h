// The tracking sweep that every tracker runs: once per frame, list the category's entities, hold
// each eligible one that comes within the add range of the player's character, and release each
// held one that lies farther away than its release distance.
//
// A tracker is a Tracker row (its flag, enumerator, add range, release native and handle array)
// plus the departures it needs; a null departure means the sweep's own step. Each departure is
// given the player (PlayerView) and the entity in hand (ListedEntity), which hold what the sweep
// itself asks. What a tracker keeps beyond that, from one hook to the next or from pass to pass,
// is its state: one struct in the tracker's header, defined beside its row, zero at load, and
// reset whole by assigning a fresh one.
//
// The calls are the contract. Every native call is a hop into the game on its main thread, and the
// game sees nothing of the plugin but those calls: which natives, in which order, with which
// argument slots. A pass of the sweep makes, in this order:
//   playerCharacterQuery; nothing more unless the governor judged the world ready;
//   guardQuery, and if it is nonzero playerIdQuery and readinessTest (nonzero: a sleep of
//   pauseMilliseconds and the pass ends);
//   the enumeration; positionQuery of the player's character (or the tracker's replacement);
//   for each listed entity in slot order: the tracker's admission, positionQuery, the tracker's
//   step after it and its filter, heldQuery, the hold decision (distanceQuery when first needed,
//   then the tracker's eligibility), then one branch:
//     hold: the frame-rate gate, guardQuery, holdCall, the tracker's step after the hold;
//     release: the release rule (townTest, distanceQuery, or the tracker's rule), guardQuery,
//     exclusionQuery of the handle sign-extended, the release native with the slot's address;
//   then the tracker's closing step; and scriptWait(0).
// A question is asked only where its answer is needed and never twice unless the list above says
// so, since each costs the game's frame time. The tests record every call in the stand-in host and
// compare the whole sequence, arguments included: a reordering or an extra question changes what
// the game sees, so it must fail a test even when the holds and releases come out the same.
#pragma once
#include <stdint.h>

#include "core/shared_state.h"
#include "core/tracker_counts.h"
#include "host/native_call.h"
#include "host/natives.h"

constexpr int handleCapacity = 30000;

// Per pass: the player's character, and what the pass asks about it once.
struct PlayerView {
    EntityHandle character;
    Vector3 position; // when the pass measures from it
};

// The distance from the player's position to an entity's, asked of the game once, when first needed.
struct Distance {
    Vector3 from;
    Vector3 to;
    float value;
    bool measured;
};

// The entity in hand: filled as the sweep asks, and passed to every departure.
struct ListedEntity {
    EntityHandle* slotAddress; // what the release natives are given; a release may rewrite the slot
    EntityHandle handle;       // as listed: what the slot held before any release
    Vector3 position;          // from the position query; unset before it
    bool held;                 // from the held query; unset before it
    Distance distance;         // from the player's position (an admission may move it) to position
};

// Where the hold decision sends an entity.
enum class Branch { Hold, Release, Neither };

struct Tracker {
    const bool* categoryFlag;
    int (*enumerate)(int* handles, int capacity);
    const int32_t* addRange;
    uint64_t releaseNative;
    EntityHandle* handles; // handleCapacity slots; module-level, so it stays put while a release writes
    TrackerCounts* counts; // its row of trackerCounts: one add per hold or release made, no call

    // ---- departures, in the order a pass meets them ----
    // In place of the player's position query, once per pass after the enumeration.
    void (*replacesPlayerPosition)(const PlayerView& player) = nullptr;
    // Before the entity's position query; false: the entity goes to neither branch.
    bool (*admit)(const PlayerView& player, ListedEntity& entity) = nullptr;
    // Right after the entity's position query.
    void (*afterPosition)(const ListedEntity& entity) = nullptr;
    // After that step; false: no held query, and neither branch.
    bool (*passesFilter)(const ListedEntity& entity) = nullptr;
    // In the sweep's hold decision, after the add-range test.
    bool (*eligible)(const ListedEntity& entity) = nullptr;
    // In place of the sweep's hold decision (not held, within the add range, eligible).
    Branch (*decide)(const Tracker& tracker, ListedEntity& entity) = nullptr;
    // Right after the hold call.
    void (*afterHold)(EntityHandle entity) = nullptr;
    // In place of the zone rule, in the release branch.
    bool (*beyondReleaseRange)(ListedEntity& entity) = nullptr;
    // After the branches, whichever ran, for every listed entity; the slot may hold what a release
    // left there.
    void (*afterBranches)(const PlayerView& player, ListedEntity& entity) = nullptr;
};

// ---- pieces the departures build on ----

// The option call that both ped trackers make right after a hold.
void heldPedOption(EntityHandle ped);
// Beyond the deletion range of the zone the entity stands in.
bool beyondZoneRange(ListedEntity& entity);

float measure(Distance& distance);
// Ranges are whole numbers in the settings; a distance is compared with them as floats. Exactly
// at a range is within it; a NaN distance is neither within nor beyond any range.
inline bool withinRange(float distance, int32_t range) {
    return distance <= static_cast<float>(range);
}
inline bool beyondRange(float distance, int32_t range) {
    return distance > static_cast<float>(range);
}

// ---- measuring, by asking the game ----
int32_t isInTown(const Vector3& at);

// ---- the sweep ----
// Defined here, inline, so that each tracker's thread function compiles its own copy of the sweep
// with its row as a constant: the departures become direct calls (most of them inlined) and the
// null ones vanish. Called through the row, the hooks cost the per-entity path a call each.

inline void holdBranch(const Tracker& tracker, EntityHandle entity) {
    if (!sharedState.frameRateHealthy && sharedState.governorEnabled) return; // no new holds while poor
    if (callInt(native::guardQuery) != 0) return;
    callVoid(native::holdCall, entity, 1, 1);
    ++tracker.counts->holds;
    if (tracker.afterHold) tracker.afterHold(entity);
}

inline void releaseBranch(const Tracker& tracker, ListedEntity& entity) {
    bool beyond = tracker.beyondReleaseRange ? tracker.beyondReleaseRange(entity) : beyondZoneRange(entity);
    if (!beyond) return;
    if (callInt(native::guardQuery) != 0) return;
    if (!entity.held) return; // only what is held is released
    if (callWord64(native::exclusionQuery, signExtended(*entity.slotAddress)) != 0) return;
    callVoid(tracker.releaseNative, static_cast<void*>(entity.slotAddress)); // may rewrite the slot
    ++tracker.counts->releases;
}

inline Branch holdDecision(const Tracker& tracker, ListedEntity& entity) {
    if (!entity.held && withinRange(measure(entity.distance), *tracker.addRange) &&
        (!tracker.eligible || tracker.eligible(entity)))
        return Branch::Hold;
    return Branch::Release;
}

inline void sweepEntity(const Tracker& tracker, const PlayerView& player, int slot) {
    ListedEntity entity{};
    entity.slotAddress = &tracker.handles[slot];
    entity.handle = *entity.slotAddress;
    entity.distance.from = player.position;
    if (!tracker.admit || tracker.admit(player, entity)) {
        entity.position = callVector3(native::positionQuery, entity.handle, 1, 1);
        entity.distance.to = entity.position;
        if (tracker.afterPosition) tracker.afterPosition(entity);
        if (!tracker.passesFilter || tracker.passesFilter(entity)) {
            entity.held = callInt(native::heldQuery, entity.handle) != 0;
            Branch branch = tracker.decide ? tracker.decide(tracker, entity) : holdDecision(tracker, entity);
            if (branch == Branch::Hold) holdBranch(tracker, entity.handle); // a closed gate: neither
            if (branch == Branch::Release) releaseBranch(tracker, entity);
        }
    }
    if (tracker.afterBranches) tracker.afterBranches(player, entity);
}

inline void sweepPass(const Tracker& tracker) {
    PlayerView player{};
    player.character = callInt(native::playerCharacterQuery);
    if (!sharedState.worldReady) return;
    if (callInt(native::guardQuery) != 0) {
        int32_t playerId = callInt(native::playerIdQuery);
        if (callInt(native::readinessTest, playerId) != 0) {
            scriptWait(pauseMilliseconds); // paused: sleep, then the pass ends as always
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

// The thread function every tracker is, given its row: returns at once when the flag is off.
inline void runTracker(const Tracker& tracker) {
    if (!*tracker.categoryFlag) return;
    do {
        sweepPass(tracker);
        scriptWait(0);
    } while (*tracker.categoryFlag);
}
