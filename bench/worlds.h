// The worlds a pass is measured in: the player at the origin, one town to the east of it, and the
// entities of one kind laid out by a mix.
#pragma once
#include <stdint.h>

#include <vector>

#include "sim/sim.h"
#include "sim/things.h"

enum class Mix {
    Quiet,  // everything far out in the wilderness, nothing held
    Busy,   // half near, half held, a third of the far ones in the town
    Town,   // everything held and in the town, about half of it beyond the town's range
    Street, // objects: a fifth of them landmarks, every object in the release branch, none let go
};

struct BenchWorld {
    std::vector<sim::Entity> entities;
    std::vector<sim::ThingKind> kinds; // the builder's kind of each entity
    std::vector<sim::Town> towns;
};

// Which peds are horses: those whose handle % modulus < horses (none by default); the first horse
// of a world is the player's.
struct Horses {
    int modulus = 1, horses = 0;
};

// count entities of kind, handles from firstHandle on.
void addEntities(BenchWorld& world, sim::Pool kind, Mix mix, int count, EntityHandle firstHandle,
                 uint32_t seed, Horses horses = {});
BenchWorld worldOf(sim::Pool kind, Mix mix, int count, Horses horses = {});
// The busy world of a whole frame: every kind at once.
BenchWorld frameWorld(int peds, int objects, int vehicles, int pickups);

// After sim::reset(): the bench world in the stand-in world, and the answers it needs.
void install(const BenchWorld& world);
// Puts back every held flag that a pass changed.
void restoreHeld(const BenchWorld& world);

// Whether the model is one of the plugin's landmarks (sim::landmarkHashes()).
bool isLandmarkHash(uint32_t model);
