// The tracking sweep that every tracker runs: once per frame, list the category's entities, hold
// each eligible one that comes within the add range of the player's character, and release each
// held one that lies farther away than its release distance.
//
// A tracker is a Tracker row (its flag, enumerator, add range, release native and handle array)
// plus the departures it needs; a null departure means the sweep's own step. The pieces below are
// what the trackers that replace whole steps build on, so no tracker writes a branch again.
#pragma once
#include <stdint.h>

#include "host/native_call.h"

constexpr int handleCapacity = 30000;

struct Tracker;

// Per pass: the player's character, and its position when the pass measures from it.
struct PlayerView {
    EntityHandle character;
    Vector3 position;
};

// The distance from the player's position to an entity's, asked of the game once, when first needed.
struct Distance {
    Vector3 from;
    Vector3 to;
    float value;
    bool measured;
};

struct Tracker {
    const bool* categoryFlag;
    int (*enumerate)(int* handles, int capacity);
    const int32_t* addRange;
    uint64_t releaseNative;
    EntityHandle* handles; // handleCapacity slots; module-level, so it stays put while a release writes

    // ---- departures ----
    bool (*eligible)(EntityHandle entity) = nullptr;          // after the add-range test
    void (*afterHold)(EntityHandle entity) = nullptr;         // right after the hold call
    bool (*beyondReleaseRange)(Distance& distance) = nullptr; // replaces the zone rule
    void (*afterEnumeration)(PlayerView& player) = nullptr;   // replaces the player's position query
    // replaces the entity steps altogether
    void (*entitySteps)(const Tracker& tracker, const PlayerView& player, int slot) = nullptr;
};

// The thread function every tracker is: returns at once when the flag is off.
void runTracker(const Tracker& tracker);

// ---- pieces of the entity steps ----

// Position, held, hold decision and branch for the entity in slot, measured from playerPosition.
void sweepEntity(const Tracker& tracker, const Vector3& playerPosition, int slot);
// Frame-rate gate, guard query, hold call, after-hold calls.
void holdBranch(const Tracker& tracker, EntityHandle entity);
// Range test (the tracker's, or the zone rule), then releaseTail.
void releaseBranch(const Tracker& tracker, Distance& distance, int slot, bool held);
// Guard query, held, exclusion query, release call with the slot's address.
void releaseTail(const Tracker& tracker, int slot, bool held);
// The option call that both ped trackers make right after a hold.
void heldPedOption(EntityHandle ped);
// Beyond the deletion range of the zone the entity stands in.
bool beyondZoneRange(Distance& distance);

inline Distance distanceFrom(const Vector3& from, const Vector3& to) {
    return Distance{from, to, 0.0f, false};
}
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
float distanceBetween(float x1, float y1, float z1, float x2, float y2, float z2);
int32_t isInTown(float x, float y, float z);
