// The kinds of things, one row each.
#include "things.h"

#include <iterator>

#include "host/natives.h"
#include "trackers/landmark_models.h"

namespace sim {
namespace {

// One kind's texts and its pool. Which kind a row describes is told by its place in the table, not
// by a field.
struct ThingRow {
    const char* key;
    const char* title;
    const char* model;
    Pool enumerator;
};

const char horseModelName[] = "a_c_horse_morgan_bay";

// Rows stand in the order of ThingKind, because rowOf indexes by the enum's value: Landmark is 3
// and reads the fourth row. The assertion below checks the number of rows, not their order, so a
// new kind needs its row at the same place as its enumerator.
constexpr ThingRow thingRows[] = {
    {"weapon", "dropped weapons", "w_repeater_carbine01", Pool::Pickup},
    {"corpse", "corpses", "a_m_m_valfarmer_01", Pool::Ped},
    {"object", "loose objects", "p_crate03x", Pool::Object},
    {"landmark", "signs", landmarkModelNames[0], Pool::Object},
    {"wagon", "wagons", "wagon02x", Pool::Vehicle},
    {"horse", "horses", horseModelName, Pool::Ped},
    {"person", "people", "a_m_m_valfarmer_01", Pool::Ped},
    {"players-horse", "player's horse", horseModelName, Pool::Ped},
};
static_assert(std::size(thingRows) == thingKindCount, "a row for every kind of thing");

// kind must name a real kind; Count would index one past the last row.
const ThingRow& rowOf(ThingKind kind) {
    return thingRows[static_cast<int>(kind)];
}

} // namespace

const char* thingKey(ThingKind kind) {
    return rowOf(kind).key;
}
const char* thingTitle(ThingKind kind) {
    return rowOf(kind).title;
}
const char* thingModelName(ThingKind kind) {
    return rowOf(kind).model;
}
uint32_t thingModel(ThingKind kind) {
    return modelNameHash(thingModelName(kind));
}
Pool enumeratorOf(ThingKind kind) {
    return rowOf(kind).enumerator;
}

const std::vector<uint32_t>& landmarkHashes() {
    // Built at the first call and then shared, so later calls return the same vector without
    // hashing the names again.
    static const std::vector<uint32_t> hashes = [] {
        std::vector<uint32_t> all(landmarkNumericHashes, landmarkNumericHashes + landmarkNumericCount);
        for (const char* name : landmarkModelNames)
            all.push_back(modelNameHash(name));
        return all;
    }();
    return hashes;
}

bool literalLandmarkReading(const std::function<int32_t()>& askModel,
                            const std::function<int32_t(const char* name)>& askNameHash) {
    // The answer is signed and the hash unsigned, so the cast makes hashes above 0x7FFFFFFF
    // compare by their bits.
    for (uint32_t hash : landmarkNumericHashes)
        if (static_cast<uint32_t>(askModel()) == hash) return true;
    for (const char* name : landmarkModelNames)
        if (askModel() == askNameHash(name)) return true;
    return false;
}

uint32_t horseModel() {
    static const uint32_t model = modelNameHash(horseModelName);
    return model;
}

Entity makeThing(ThingKind kind, EntityHandle handle, Vector3 position, const ThingTraits& traits) {
    Entity entity;
    entity.kind = enumeratorOf(kind);
    entity.handle = handle;
    entity.position = position;
    if (kind == ThingKind::Horse || kind == ThingKind::PlayersHorse) { // its kind answer and its freedom
        entity.pedKind = game::horsePedKind;
        entity.horseFree = true;
    }
    entity.model = traits.model != 0 ? traits.model : thingModel(kind);
    entity.corpse = kind == ThingKind::Corpse || traits.corpse;
    return entity;
}

Entity makeThing(ThingKind kind, EntityHandle handle, Vector3 position, const char* model) {
    return makeThing(kind, handle, position, ThingTraits{model != nullptr ? modelNameHash(model) : 0});
}

// makeThing does not record the ThingKind in the Entity, so the caller passes it again; it decides
// here whether the thing becomes the player's horse. The returned reference holds until the entity
// vector reallocates or is replaced.
Entity& addThing(ThingKind kind, const Entity& thing) {
    World& w = world();
    w.entities.push_back(thing);
    if (kind == ThingKind::PlayersHorse) w.playerHorse = thing.handle;
    return w.entities.back();
}

Entity& addThing(ThingKind kind, EntityHandle handle, Vector3 position, const char* model) {
    return addThing(kind, makeThing(kind, handle, position, model));
}

} // namespace sim
