// The stand-in world's own state, shared by its files: world.cpp (the tables, the frame hooks, the
// reset), role_answers.cpp (what the natives answer by role) and cleanup.cpp (the game's cleanup).
#pragma once
#include <stdint.h>

#include <deque>
#include <unordered_map>
#include <vector>

#include "open_table.h"
#include "sim.h"
#include "sim_internal.h"

namespace sim {
namespace detail {

// Every native's role, by its hash; built once.
struct RoleTable {
    static uint32_t spread(const uint64_t& hash) { return mix64(hash); }
    OpenTable<uint64_t, Role, spread> roles;

    RoleTable();
    Role find(uint64_t hash) const {
        const Role* role = roles.find(hash);
        return role != nullptr ? *role : Role::Unknown;
    }
};

struct Handler {
    bool callable = false;
    Answer value;
    NativeHandler function;
};

constexpr int64_t everyEntity = INT64_MIN; // the key of a handler for every call of a hash

// (hash, entity) -> handler. Handlers live in a deque so that one keeps its address while it runs.
struct HandlerTable {
    struct Key {
        uint64_t hash;
        int64_t entity;
        bool operator==(const Key&) const = default;
    };
    static uint32_t spread(const Key& key) {
        return mix64(key.hash ^ (static_cast<uint64_t>(key.entity) * 0x9E3779B97F4A7C15ull));
    }
    OpenTable<Key, size_t, spread> indices; // into handlers
    std::deque<Handler> handlers;
    int forEntities = 0; // how many handlers are for one entity
    int forEvery = 0;

    const Handler* find(uint64_t hash, int64_t entity) const {
        const size_t* index = indices.find(Key{hash, entity});
        return index != nullptr ? &handlers[*index] : nullptr;
    }
    void set(uint64_t hash, int64_t entity, Handler handler);
    void clear();
};

// handle -> index into world.entities, rebuilt whenever the vector has moved or changed size,
// and before every frame. A hit is checked against the entity, so a stale slot is never trusted.
struct EntityIndex {
    static uint32_t spread(const EntityHandle& handle) {
        return static_cast<uint32_t>(handle) * 0x9E3779B1u >> 7;
    }
    OpenTable<EntityHandle, size_t, spread> indices;
    const Entity* builtData = nullptr;
    size_t builtSize = 0;

    void build(const std::vector<Entity>& entities);
};

struct FarRecord {
    int32_t since;
    int seenAt; // the cleanup round that last saw the entity far away
};

struct WorldState {
    World world;
    std::vector<Entity> cleared;
    RoleTable roles;
    HandlerTable handlers;
    EntityIndex index;
    bool countOverridden[poolCount] = {};
    int countOverrides[poolCount] = {};
    int unknownCalls = 0;
    std::unordered_map<EntityHandle, FarRecord> farSince;
    int cleanupRound = 0;
    std::vector<Change> history;
    std::vector<Notice> notices;
};

WorldState& state();
// The entity of the world with this handle (the first, if several have it); nullptr for none.
Entity* lookupEntity(EntityHandle handle);
// Lists a change in history(), while World::keepHistory.
void noteChange(ChangeKind kind, const Entity& entity, uint64_t byNative);

// What the world answers for a native of this role (not Role::Unknown).
Answer roleAnswer(Role role, const uint64_t* arguments, int count);
// After every frame: the game's cleanup clears what lay far from the player long enough.
void runCleanup();

} // namespace detail
} // namespace sim
