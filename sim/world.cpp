// The simulated world, the tests' answers and the natives' default answers by role.
#include <math.h>
#include <string.h>

#include <deque>
#include <unordered_map>

#include "sim.h"
#include "sim_internal.h"
#include "things.h"

namespace sim {
namespace {

// ---- tables ----

// Open addressing over a power-of-two array; the per-call lookups allocate nothing.
uint32_t mix64(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key);
}

struct RoleTable {
    static constexpr uint32_t size = 128; // at least twice the number of natives
    uint64_t hashes[size] = {};
    detail::Role roles[size] = {};

    RoleTable() {
#define SIM_ROLE_INSERT(name, hash, note) insert(hash, detail::Role::name);
        TARROW_NATIVES(SIM_ROLE_INSERT)
#undef SIM_ROLE_INSERT
    }
    void insert(uint64_t hash, detail::Role role) {
        uint32_t i = mix64(hash) & (size - 1);
        while (roles[i] != detail::Role::Unknown)
            i = (i + 1) & (size - 1);
        hashes[i] = hash;
        roles[i] = role;
    }
    detail::Role find(uint64_t hash) const {
        for (uint32_t i = mix64(hash) & (size - 1);; i = (i + 1) & (size - 1)) {
            if (roles[i] == detail::Role::Unknown || hashes[i] == hash) return roles[i];
        }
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
    struct Slot {
        uint64_t hash;
        int64_t entity;
        int handler; // index into handlers, -1 when empty
    };
    std::vector<Slot> slots;
    std::deque<Handler> handlers;
    int forEntities = 0; // how many handlers are for one entity
    int forEvery = 0;

    uint32_t start(uint64_t hash, int64_t entity) const {
        return mix64(hash ^ (static_cast<uint64_t>(entity) * 0x9E3779B97F4A7C15ull));
    }
    const Handler* find(uint64_t hash, int64_t entity) const {
        if (slots.empty()) return nullptr;
        size_t mask = slots.size() - 1;
        for (size_t i = start(hash, entity) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.handler < 0) return nullptr;
            if (slot.hash == hash && slot.entity == entity)
                return &handlers[static_cast<size_t>(slot.handler)];
        }
    }
    void place(const Slot& slot) {
        size_t mask = slots.size() - 1;
        size_t i = start(slot.hash, slot.entity) & mask;
        while (slots[i].handler >= 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    void set(uint64_t hash, int64_t entity, Handler handler) {
        if (!slots.empty()) {
            size_t mask = slots.size() - 1;
            for (size_t i = start(hash, entity) & mask; slots[i].handler >= 0; i = (i + 1) & mask) {
                if (slots[i].hash == hash && slots[i].entity == entity) {
                    handlers[static_cast<size_t>(slots[i].handler)] = std::move(handler);
                    return;
                }
            }
        }
        if ((handlers.size() + 1) * 2 > slots.size()) {
            std::vector<Slot> old = std::move(slots);
            slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0, -1});
            for (const Slot& slot : old)
                if (slot.handler >= 0) place(slot);
        }
        handlers.push_back(std::move(handler));
        place(Slot{hash, entity, static_cast<int>(handlers.size()) - 1});
        if (entity == everyEntity) {
            ++forEvery;
        } else {
            ++forEntities;
        }
    }
    void clear() {
        slots.clear();
        handlers.clear();
        forEntities = 0;
        forEvery = 0;
    }
};

// handle -> index into world.entities, rebuilt whenever the vector has moved or changed size,
// and before every frame. A hit is checked against the entity, so a stale slot is never trusted.
struct EntityIndex {
    struct Slot {
        EntityHandle handle;
        uint32_t index; // index + 1; 0 when empty
    };
    std::vector<Slot> slots;
    const Entity* builtData = nullptr;
    size_t builtSize = 0;

    void build(const std::vector<Entity>& entities) {
        size_t size = 16;
        while (size < entities.size() * 2)
            size *= 2;
        slots.assign(size, Slot{0, 0});
        size_t mask = size - 1;
        for (size_t e = 0; e < entities.size(); ++e) {
            size_t i = start(entities[e].handle) & mask;
            for (; slots[i].index != 0; i = (i + 1) & mask)
                if (slots[i].handle == entities[e].handle) break; // the first of duplicates wins
            if (slots[i].index == 0) slots[i] = Slot{entities[e].handle, static_cast<uint32_t>(e + 1)};
        }
        builtData = entities.data();
        builtSize = entities.size();
    }
    static uint32_t start(EntityHandle handle) { return static_cast<uint32_t>(handle) * 0x9E3779B1u >> 7; }
    size_t find(EntityHandle handle) const { // index + 1, or 0
        if (slots.empty()) return 0;
        size_t mask = slots.size() - 1;
        for (size_t i = start(handle) & mask; slots[i].index != 0; i = (i + 1) & mask)
            if (slots[i].handle == handle) return slots[i].index;
        return 0;
    }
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
    bool countOverridden[4] = {};
    int countOverrides[4] = {};
    int unknownCalls = 0;
    std::unordered_map<EntityHandle, FarRecord> farSince;
    int cleanupRound = 0;
    std::vector<Change> history;
    std::vector<Notice> notices;
};

// A world as reset() leaves it: empty, with the builder's horse model known to the game.
World freshWorld() {
    World w;
    w.horseModels = {horseModel()};
    return w;
}

// Built on first use, like the host's state.
WorldState& state() {
    static WorldState s = [] {
        WorldState fresh;
        fresh.world = freshWorld();
        return fresh;
    }();
    return s;
}

Entity* lookupEntity(EntityHandle handle) {
    WorldState& s = state();
    std::vector<Entity>& entities = s.world.entities;
    if (entities.data() != s.index.builtData || entities.size() != s.index.builtSize) s.index.build(entities);
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t found = s.index.find(handle);
        if (found == 0) return nullptr;
        if (found <= entities.size() && entities[found - 1].handle == handle) return &entities[found - 1];
        s.index.build(entities); // an entity's handle changed in place
    }
    return nullptr;
}

void noteChange(ChangeKind kind, const Entity& entity, uint64_t byNative) {
    WorldState& s = state();
    if (!s.world.keepHistory) return;
    int script = kind == ChangeKind::Cleared ? -1 : detail::currentScript();
    s.history.push_back(Change{kind, entity.handle, entity.kind, gameTime(),
                               distance(entity.position, s.world.playerPosition), byNative, script});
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
    if (w.phases.empty()) return;
    int32_t now = gameTime();
    w.loading = w.guard = w.readiness = 0;
    for (const Phase& phase : w.phases) {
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

bool listed(const std::vector<uint32_t>& models, uint32_t model) {
    for (uint32_t listedModel : models)
        if (listedModel == model) return true;
    return false;
}

Answer handlerAnswer(const Handler& handler, const uint64_t* arguments, int count) {
    if (!handler.callable) return handler.value;
    return handler.function(NativeArguments{arguments, count});
}

Answer roleAnswer(detail::Role role, const uint64_t* arguments, int count) {
    using detail::Role;
    World& w = state().world;
    auto slot = [&](int i) { return i < count ? arguments[i] : 0; };
    auto intAt = [&](int i) { return static_cast<int32_t>(static_cast<uint32_t>(slot(i))); };
    auto floatAt = [&](int i) { return readFloatSlot(slot(i)); };
    // Per-entity answers, from the entity the first argument names; zero for any other handle.
    auto entityInt = [&](int32_t Entity::*field) {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr ? entity->*field : 0);
    };
    auto entityTruth = [&](bool Entity::*field) {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->*field ? 1 : 0);
    };
    auto addressAt = [&](int i) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed an address into this slot
        return reinterpret_cast<void*>(slot(i));
    };

    switch (role) {
    case Role::playerCharacterQuery:
        return intAnswer(w.playerCharacter);
    case Role::playerIdQuery:
        return intAnswer(w.playerId);
    case Role::guardQuery:
        return intAnswer(w.guard);
    case Role::readinessTest:
        return intAnswer(w.readiness);
    case Role::loadingTest:
        return intAnswer(w.loading);
    case Role::gameTimer:
        return intAnswer(gameTime());
    case Role::positionQuery: {
        EntityHandle handle = intAt(0);
        if (handle == w.playerCharacter) return vectorAnswer(w.playerPosition);
        const Entity* entity = lookupEntity(handle);
        return entity != nullptr ? vectorAnswer(entity->position) : Answer{};
    }
    case Role::heldQuery: {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->held ? 1 : 0);
    }
    case Role::holdCall:
        if (Entity* entity = lookupEntity(intAt(0))) {
            if (!entity->held) noteChange(ChangeKind::Held, *entity, native::holdCall);
            entity->held = true;
        }
        return Answer{};
    case Role::exclusionQuery: {
        // The game reads the whole slot: only a sign-extended handle names the entity.
        int64_t whole = static_cast<int64_t>(slot(0));
        bool names = whole == static_cast<int64_t>(static_cast<int32_t>(whole));
        const Entity* entity = names ? lookupEntity(static_cast<int32_t>(whole)) : nullptr;
        return word64Answer(entity != nullptr ? entity->excluded : 0);
    }
    case Role::objectRelease:
    case Role::pedRelease:
    case Role::vehicleRelease: {
        int32_t* place = static_cast<int32_t*>(addressAt(0));
        if (place == nullptr) return Answer{};
        EntityHandle handle;
        memcpy(&handle, place, sizeof handle);
        if (Entity* entity = lookupEntity(handle)) {
            uint64_t byNative = role == Role::objectRelease ? native::objectRelease
                                : role == Role::pedRelease  ? native::pedRelease
                                                            : native::vehicleRelease;
            if (entity->held) noteChange(ChangeKind::Released, *entity, byNative);
            entity->held = false;
            if (w.releaseRewritesSlot) memcpy(place, &entity->releaseWrites, sizeof entity->releaseWrites);
        }
        return Answer{};
    }
    case Role::distanceQuery:
        return floatAnswer(distance(Vector3{floatAt(0), floatAt(1), floatAt(2)},
                                    Vector3{floatAt(3), floatAt(4), floatAt(5)}));
    case Role::townTest:
        return intAnswer(inTown(Vector3{floatAt(0), floatAt(1), floatAt(2)}) ? 1 : 0);
    case Role::modelQuery: {
        const Entity* entity = lookupEntity(intAt(0));
        return uintAnswer(entity != nullptr ? entity->model : 0);
    }
    case Role::corpseTest: {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->corpse ? 1 : 0);
    }
    case Role::nameHash:
        return uintAnswer(modelNameHash(static_cast<const char*>(addressAt(0))));
    case Role::loadingNoticeText: {
        const char* text = static_cast<const char*>(addressAt(0));
        std::vector<Notice>& notices = state().notices;
        if (text != nullptr && notices.size() < 10000)
            notices.push_back(Notice{gameTime(), std::string(text, strnlen(text, 256))});
        return Answer{};
    }
    case Role::vehicleQuery: {
        const Entity* vehicle = lookupEntity(intAt(0));
        if (vehicle == nullptr || !vehicle->writesVehicleQuery) return Answer{};
        for (int i = 0; i < 2; ++i)
            if (void* place = addressAt(1 + i))
                memcpy(place, &vehicle->vehicleQueryValues[i], sizeof(int32_t));
        return Answer{};
    }
    case Role::playerHorseQuery: {
        int32_t* place = static_cast<int32_t*>(addressAt(1));
        if (place != nullptr && w.playerHorse != 0) memcpy(place, &w.playerHorse, sizeof w.playerHorse);
        return Answer{};
    }
    case Role::pedKindQuery:
        return entityInt(&Entity::pedKind);
    case Role::horseBlockTest:
        return entityTruth(&Entity::horseBlocked);
    case Role::horseFreeTest:
        return entityTruth(&Entity::horseFree);
    case Role::horseModelTest:
        return intAnswer(listed(w.horseModels, static_cast<uint32_t>(intAt(0))) ? 1 : 0);
    case Role::vehicleModelExcluded:
        return intAnswer(listed(w.excludedVehicleModels, static_cast<uint32_t>(intAt(0))) ? 1 : 0);
    case Role::objectFilterFirst:
        return entityInt(&Entity::filterFirst);
    case Role::objectFilterSecond:
        return entityInt(&Entity::filterSecond);
    case Role::objectPassFirst:
        return entityInt(&Entity::passFirst);
    case Role::objectPassSecond:
        return entityInt(&Entity::passSecond);
    case Role::objectPassThird:
        return entityInt(&Entity::passThird);
    case Role::objectSkipLast:
        return entityInt(&Entity::skipLast);
    case Role::markerQuery:
        return entityInt(&Entity::marker);
    case Role::vehiclePedQuery:
        return entityInt(&Entity::driver);
    case Role::vehicleTermTest:
        return entityTruth(&Entity::term);
    case Role::vehicleIndexGuard:
        return entityTruth(&Entity::indexGuard);
    default:
        return Answer{}; // a known native whose neutral answer is zero
    }
}

void runCleanup() {
    WorldState& s = state();
    World& w = s.world;
    if (w.cleanupDistance <= 0) {
        s.farSince.clear();
        return;
    }
    int round = ++s.cleanupRound;
    int32_t now = gameTime();
    size_t kept = 0;
    for (size_t i = 0; i < w.entities.size(); ++i) {
        Entity& entity = w.entities[i];
        bool far = entity.handle != w.playerCharacter && !entity.held &&
                   distance(entity.position, w.playerPosition) > w.cleanupDistance;
        if (far) {
            FarRecord& record = s.farSince.try_emplace(entity.handle, FarRecord{now, round}).first->second;
            record.seenAt = round;
            // Modulo 2^32: the game clock wraps.
            int32_t farFor =
                static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(record.since));
            if (farFor >= w.cleanupMs) {
                noteChange(ChangeKind::Cleared, entity, 0);
                s.cleared.push_back(entity);
                s.farSince.erase(entity.handle);
                continue;
            }
        }
        if (kept != i) w.entities[kept] = entity;
        ++kept;
    }
    w.entities.resize(kept);
    // Whatever was not seen far this round starts afresh when it is next.
    for (auto it = s.farSince.begin(); it != s.farSince.end();)
        it = it->second.seenAt == round ? std::next(it) : s.farSince.erase(it);
}

} // namespace

// ---- the world ----

World& world() {
    return state().world;
}

Entity& addEntity(Kind kind, EntityHandle handle, Vector3 position) {
    Entity entity;
    entity.kind = kind;
    entity.handle = handle;
    entity.position = position;
    state().world.entities.push_back(entity);
    return state().world.entities.back();
}

Entity* findEntity(EntityHandle handle) {
    for (Entity& entity : state().world.entities)
        if (entity.handle == handle) return &entity;
    return nullptr;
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

bool inTown(Vector3 at) {
    for (const Town& town : state().world.towns) {
        double dx = static_cast<double>(at.x) - town.x, dy = static_cast<double>(at.y) - town.y;
        if (dx * dx + dy * dy <= static_cast<double>(town.radius) * town.radius) return true;
    }
    return false;
}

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
    return uintAnswer(static_cast<uint32_t>(value));
}

Answer word64Answer(uint64_t value) {
    Answer answer;
    answer.slots[0] = value;
    return answer;
}

Answer floatAnswer(float value) {
    uint32_t bits;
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

void overrideCount(Kind kind, int count) {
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

Answer answerNative(uint64_t hash, const uint64_t* arguments, int count, Role* roleOfHash) {
    WorldState& s = state();
    if (s.handlers.forEntities > 0 && count > 0) {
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
        ++s.unknownCalls;
        return Answer{};
    }
    return roleAnswer(role, arguments, count);
}

bool countOverride(Kind kind, int* count) {
    if (!state().countOverridden[static_cast<int>(kind)]) return false;
    *count = state().countOverrides[static_cast<int>(kind)];
    return true;
}

void worldBeforeFrame() {
    applyPhases();
    state().index.build(state().world.entities);
}

void worldAfterFrame() {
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
    s.index = EntityIndex{};
    for (int i = 0; i < 4; ++i) {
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
