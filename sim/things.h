// The builder of things: the one way to make each kind of thing the world holds. A kind gives its
// model, the enumerator that lists it and the answers that make it what it is; everything else
// the trackers ask about it gets the world's neutral answer. A test that wants another answer sets
// the Entity's field for it (model, corpse, pedKind, horseFree, horseBlocked, term, indexGuard,
// held, excluded, ...); answer() and answerFor() are for a native that misbehaves on purpose, and
// for the few questions that no field answers.
#pragma once
#include <stdint.h>

#include <functional>
#include <vector>

#include "sim.h"

namespace sim {

enum class ThingKind { Weapon, Corpse, LooseObject, Landmark, Wagon, Horse, Person, PlayersHorse, Count };
constexpr int thingKindCount = static_cast<int>(ThingKind::Count);

const char* thingKey(ThingKind kind);       // "weapon", "corpse", "object", "landmark", ..., "players-horse"
const char* thingTitle(ThingKind kind);     // "dropped weapons", ...
const char* thingModelName(ThingKind kind); // the kind's own model
uint32_t thingModel(ThingKind kind);        // its hash
Pool enumeratorOf(ThingKind kind);

// The horse model of the builder's horses; horseModelTest passes it unless a test says otherwise.
uint32_t horseModel();

// The plugin's landmark models as the game hashes them: its numeric hashes, then its names'.
const std::vector<uint32_t>& landmarkHashes();
// The landmark test as the list reads, asked the slow way: the model and each name's hash asked
// anew for every comparison. askModel and askNameHash ask the game, on a script thread.
bool literalLandmarkReading(const std::function<int32_t()>& askModel,
                            const std::function<int32_t(const char* name)>& askNameHash);

// What a world generator says of a thing besides its kind and place; a member left alone keeps
// the kind's own.
struct ThingTraits {
    uint32_t model = 0;  // the model by its hash; 0: the kind's own
    bool corpse = false; // dead, whatever its kind (a corpse is dead anyway)
};

// A thing of this kind, not yet in the world; model nullptr: the kind's own. The player's horse is
// a horse here: addThing makes it the world's.
Entity makeThing(ThingKind kind, EntityHandle handle, Vector3 position, const char* model = nullptr);
Entity makeThing(ThingKind kind, EntityHandle handle, Vector3 position, const ThingTraits& traits);
// Puts a thing into the world; the player's horse also becomes World::playerHorse.
Entity& addThing(ThingKind kind, EntityHandle handle, Vector3 position, const char* model = nullptr);
// Puts a thing that makeThing made of this kind into the world, the same way.
Entity& addThing(ThingKind kind, const Entity& thing);

} // namespace sim
