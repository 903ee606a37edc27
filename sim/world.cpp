// The simulated world: its state and tables, the tests' answers, and the world's part of a frame.
// What the natives answer by role is in role_answers.cpp, the game's cleanup in cleanup.cpp.
#include <math.h>
#include <string.h>

#include "sim.h"
#include "sim_internal.h"
#include "things.h"
#include "world_state.h"

namespace sim {
namespace detail {

// ---- tables ----

RoleTable::RoleTable() {
#define SIM_ROLE_INSERT(name, hash, note) roles.put(hash, Role::name);
    TARROW_NATIVES(SIM_ROLE_INSERT)
#undef SIM_ROLE_INSERT
}

void HandlerTable::set(uint64_t hash, int64_t entity, Handler handler) {
    // A key that is already set gets its new handler in the same slot, so its index stays valid
    // and the counters below do not count it twice.
    if (const size_t* index = indices.find(Key{hash, entity})) {
        handlers[*index] = std::move(handler);
        return;
    }
    handlers.push_back(std::move(handler));
    indices.put(Key{hash, entity}, handlers.size() - 1);
    // answerNative reads these counters to skip a lookup that cannot hit.
    if (entity == everyEntity) {
        ++forEvery;
    } else {
        ++forEntities;
    }
}

// The indices point into the deque, so both are emptied together. This destroys the handlers, so
// none may be running.
void HandlerTable::clear() {
    indices.clear();
    handlers.clear();
    forEntities = 0;
    forEvery = 0;
}

void EntityIndex::build(const std::vector<Entity>& entities) {
    indices.reset(entities.size());
    for (size_t e = 0; e < entities.size(); ++e)
        indices.put(entities[e].handle, e); // the first of duplicates wins
    // lookupEntity compares this address and size with the vector's to notice that it has moved,
    // grown or shrunk.
    builtData = entities.data();
    builtSize = entities.size();
}

namespace {

// A world as reset() leaves it: empty, with the builder's horse model known to the game.
World freshWorld() {
    World w;
    w.horseModels = {horseModel()};
    return w;
}

// The player stands where the path puts it at the game time. True when there is a path.
bool walkPath() {
    World& w = state().world;
    if (w.path.empty()) return false;
    w.playerPosition = pathPosition(w.path, gameTime() / 1000.0);
    return true;
}

void applyPhases() {
    World& w = state().world;
    // Without phases the three flags keep what was set by hand; with phases they are worked out
    // from zero at each call.
    if (w.phases.empty()) return;
    int32_t now = gameTime();
    w.loading = w.guard = w.readiness = 0;
    for (const Phase& phase : w.phases) {
        // The start is included and the end is not: a phase from 1000 to 2000 holds at 1000 and no
        // longer at 2000. Phases that overlap add their flags together.
        if (now < phase.fromMs || now >= phase.toMs) continue;
        if (phase.loading) w.loading = 1;
        if (phase.guard) w.guard = 1;
        if (phase.readiness) w.readiness = 1;
    }
}

Answer uintAnswer(uint32_t value) {
    Answer answer;
    answer.slots[0] = value;
    return answer;
}

Answer handlerAnswer(const Handler& handler, const uint64_t* arguments, int count) {
    if (!handler.callable) return handler.value;
    return handler.function(NativeArguments{arguments, count});
}

} // namespace

// Built on first use, like the host's state.
WorldState& state() {
    static WorldState s = [] {
        WorldState fresh;
        fresh.world = freshWorld();
        return fresh;
    }();
    return s;
}

// The index is only a hint: a hit counts once the entity at that place still has the handle. If it
// does not, the index is rebuilt and asked once more, and a handle that is gone by then gives
// nullptr.
Entity* lookupEntity(EntityHandle handle) {
    WorldState& s = state();
    std::vector<Entity>& entities = s.world.entities;
    if (entities.data() != s.index.builtData || entities.size() != s.index.builtSize) s.index.build(entities);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t* found = s.index.indices.find(handle);
        if (found == nullptr) return nullptr;
        if (*found < entities.size() && entities[*found].handle == handle) return &entities[*found];
        s.index.build(entities); // an entity's handle changed in place
    }
    return nullptr;
}

void noteChange(ChangeKind kind, const Entity& entity, uint64_t byNative) {
    WorldState& s = state();
    if (!s.world.keepHistory) return;
    // A cleared entity is the game's doing, so it is listed under script -1 and not under the
    // current script.
    int script = kind == ChangeKind::Cleared ? -1 : currentScript();
    s.history.push_back(Change{kind, entity.handle, entity.kind, gameTime(),
                               distance(entity.position, s.world.playerPosition), byNative, script});
}

} // namespace detail

using detail::everyEntity;
using detail::Handler;
using detail::state;
using detail::uintAnswer;

// ---- the world ----

World& world() {
    return state().world;
}

// The returned reference holds until the entity vector reallocates, so a later addEntity may
// invalidate it.
Entity& addEntity(Pool kind, EntityHandle handle, Vector3 position) {
    Entity entity;
    entity.kind = kind;
    entity.handle = handle;
    entity.position = position;
    state().world.entities.push_back(entity);
    return state().world.entities.back();
}

Entity* findEntity(EntityHandle handle) {
    return detail::lookupEntity(handle);
}

const std::vector<Entity>& clearedEntities() {
    return state().cleared;
}

const std::vector<Change>& history() {
    return state().history;
}

const std::vector<Notice>& loadingNotices() {
    return state().notices;
}

Vector3 pathPosition(const std::vector<Waypoint>& path, double seconds) {
    if (path.empty()) return Vector3{0, 0, 0};
    if (seconds <= path.front().time) return Vector3{path.front().x, path.front().y, 0};
    for (size_t i = 1; i < path.size(); ++i) {
        if (seconds < path[i].time) {
            // Here seconds is not before the previous waypoint and is before this one, so the
            // divisor is positive even when other waypoints share a time.
            double f = (seconds - path[i - 1].time) / (path[i].time - path[i - 1].time);
            return Vector3{static_cast<float>(path[i - 1].x + (path[i].x - path[i - 1].x) * f),
                           static_cast<float>(path[i - 1].y + (path[i].y - path[i - 1].y) * f), 0};
        }
    }
    return Vector3{path.back().x, path.back().y, 0};
}

float distance(Vector3 a, Vector3 b) {
    double dx = static_cast<double>(a.x) - b.x;
    double dy = static_cast<double>(a.y) - b.y;
    double dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(sqrt(dx * dx + dy * dy + dz * dz));
}

// Height is ignored and the edge belongs to the town: with radius 100, a point 60 and 80 away
// gives 3600 + 6400 = 10000 and is inside.
bool inTown(Vector3 at) {
    for (const Town& town : state().world.towns) {
        double dx = static_cast<double>(at.x) - town.x, dy = static_cast<double>(at.y) - town.y;
        if (dx * dx + dy * dy <= static_cast<double>(town.radius) * town.radius) return true;
    }
    return false;
}

// The one-at-a-time hash over the name with ASCII capitals lowered, so the case of a name does not
// matter. nullptr skips the loop and gives 0.
uint32_t modelNameHash(const char* name) {
    uint32_t hash = 0;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
        hash += byte;
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// ---- answers ----

Answer intAnswer(int32_t value) {
    // Going through uint32_t keeps the sign from spreading: -1 fills the low 32 bits and leaves
    // the upper half zero.
    return uintAnswer(static_cast<uint32_t>(value));
}

Answer word64Answer(uint64_t value) {
    Answer answer;
    answer.slots[0] = value;
    return answer;
}

Answer floatAnswer(float value) {
    uint32_t bits;
    // The slot carries the float's bits, not its value turned into an integer: 1.0f is stored as
    // 0x3F800000.
    memcpy(&bits, &value, sizeof bits);
    return uintAnswer(bits);
}

Answer vectorAnswer(Vector3 value) {
    Answer answer;
    answer.slots[0] = floatAnswer(value.x).slots[0];
    answer.slots[1] = floatAnswer(value.y).slots[0];
    answer.slots[2] = floatAnswer(value.z).slots[0];
    return answer;
}

// A fixed value and a function share one key, so the later of the two answer() calls for a hash
// replaces the earlier.
void answer(uint64_t hash, Answer value) {
    state().handlers.set(hash, everyEntity, Handler{false, value, {}});
}
void answer(uint64_t hash, NativeHandler handler) {
    state().handlers.set(hash, everyEntity, Handler{true, Answer{}, std::move(handler)});
}
void answerFor(uint64_t hash, EntityHandle entity, Answer value) {
    state().handlers.set(hash, entity, Handler{false, value, {}});
}
void answerFor(uint64_t hash, EntityHandle entity, NativeHandler handler) {
    state().handlers.set(hash, entity, Handler{true, Answer{}, std::move(handler)});
}

void overrideCount(Pool kind, int count) {
    state().countOverridden[static_cast<int>(kind)] = true;
    state().countOverrides[static_cast<int>(kind)] = count;
}

int unknownNativeCalls() {
    return state().unknownCalls;
}

namespace detail {

Role roleOf(uint64_t hash) {
    return state().roles.find(hash);
}

// The most specific answer wins: a handler for this entity, then one for every call of the hash,
// then the role's answer. The role is reported before a handler runs.
Answer answerNative(uint64_t hash, const uint64_t* arguments, int count, Role* roleOfHash) {
    WorldState& s = state();
    if (s.handlers.forEntities > 0 && count > 0) {
        // The first argument is taken as the entity whatever it means to the native, and only its
        // low 32 bits count.
        int32_t entity = static_cast<int32_t>(static_cast<uint32_t>(arguments[0]));
        if (const Handler* handler = s.handlers.find(hash, entity)) {
            *roleOfHash = s.roles.find(hash);
            return handlerAnswer(*handler, arguments, count);
        }
    }
    if (s.handlers.forEvery > 0) {
        if (const Handler* handler = s.handlers.find(hash, everyEntity)) {
            *roleOfHash = s.roles.find(hash);
            return handlerAnswer(*handler, arguments, count);
        }
    }
    Role role = s.roles.find(hash);
    *roleOfHash = role;
    if (role == Role::Unknown) {
        // Only unknown hashes that no handler answered are counted.
        ++s.unknownCalls;
        return Answer{};
    }
    return roleAnswer(role, arguments, count);
}

bool countOverride(Pool kind, int* count) {
    // The flag is kept apart from the number, so an override of 0 still counts; without one,
    // *count is left untouched.
    if (!state().countOverridden[static_cast<int>(kind)]) return false;
    *count = state().countOverrides[static_cast<int>(kind)];
    return true;
}

void worldBeforeFrame() {
    applyPhases();
    // An entity's handle changed in place alters neither address nor size, so the index is rebuilt
    // here regardless.
    state().index.build(state().world.entities);
}

void worldAfterFrame() {
    // The player moves first, then the horse to the same spot, so that the cleanup runs with both
    // at this frame's position. Without a path neither is moved.
    bool walked = walkPath();
    World& w = state().world;
    if (walked && w.playerHorse != 0) {
        if (Entity* horse = lookupEntity(w.playerHorse)) horse->position = w.playerPosition;
    }
    runCleanup();
}

void resetWorld() {
    WorldState& s = state();
    s.world = freshWorld();
    s.cleared.clear();
    s.handlers.clear();
    // The new world's vector could come to have the old one's address and size, so the index is
    // dropped and not left to that comparison. The role table stays, as it depends on the native
    // list alone.
    s.index = EntityIndex{};
    for (int i = 0; i < poolCount; ++i) {
        s.countOverridden[i] = false;
        s.countOverrides[i] = 0;
    }
    s.unknownCalls = 0;
    s.farSince.clear();
    s.cleanupRound = 0;
    s.history.clear();
    s.notices.clear();
}

} // namespace detail
} // namespace sim
