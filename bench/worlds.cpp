#include "worlds.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>

#include "sim/things.h"
#include "trackers/landmark_models.h"

namespace {

constexpr sim::Town theTown{300.0f, 0.0f, 150.0f}; // from 150 to 450 away, straddling its range of 300
constexpr float pi = 3.14159265f;

using Random = std::mt19937;

float uniform(Random& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}
bool chance(Random& random, double probability) {
    return std::bernoulli_distribution(probability)(random);
}

// The angle is in radians from the x axis, on which the town's centre lies. The player is the
// origin, so this is also the distance from the player.
Vector3 atBearing(float distance, float angle) {
    return Vector3{distance * cosf(angle), distance * sinf(angle), 0.0f};
}
// Within 28: inside both add ranges (60, and 30 for living horses).
Vector3 near(Random& random) {
    return atBearing(uniform(random, 2.0f, 28.0f), uniform(random, 0.0f, 2 * pi));
}
// West of the player, so never in the town.
Vector3 wild(Random& random, float low, float high) {
    // Bearings from 108 to 252 degrees have a cosine of at most about -0.31: at a distance of 100,
    // x is at most about -31, while the town begins at 150.
    return atBearing(uniform(random, low, high), uniform(random, 0.6f * pi, 1.4f * pi));
}
Vector3 pointInTown(Random& random) {
    // The square root spreads the points evenly over the town's area; a plain uniform radius would
    // crowd them at its centre. A draw of 0.25 gives 150 * 0.5 * 0.99 = 74.25. The 0.99 keeps
    // rounding from putting a point outside the edge.
    float r = theTown.radius * sqrtf(uniform(random, 0.0f, 1.0f)) * 0.99f;
    float a = uniform(random, 0.0f, 2 * pi);
    return Vector3{theTown.x + r * cosf(a), theTown.y + r * sinf(a), 0.0f};
}
Vector3 inTownWithin(Random& random, float range) {
    // Draws until a point fits, so range must exceed about 151.5, the nearest such a point comes
    // to the player; with less the loop does not end.
    for (;;) {
        Vector3 p = pointInTown(random);
        if (sim::distance(p, Vector3{0, 0, 0}) < range) return p;
    }
}

uint32_t plainModel(int i) {
    // The models repeat after 251 entities. One that was a landmark would change what a mix
    // measures, so the bench stops instead of going on.
    uint32_t model = 0x5A000000u + static_cast<uint32_t>(i % 251);
    if (isLandmarkHash(model)) {
        fprintf(stderr, "bench: plain model 0x%08X is a landmark\n", model);
        abort();
    }
    return model;
}

} // namespace

bool isLandmarkHash(uint32_t model) {
    for (uint32_t hash : sim::landmarkHashes())
        if (hash == model) return true;
    return false;
}

void addEntities(BenchWorld& world, sim::Pool kind, Mix mix, int count, EntityHandle firstHandle,
                 uint32_t seed, Horses horses) {
    Random random(seed);
    const std::vector<uint32_t>& landmarks = sim::landmarkHashes();
    // What each kind of entity is, from the builder; the mix decides where it lies, what is held,
    // which are corpses and which models the object tracker meets.
    const sim::ThingKind thingKind = kind == sim::Pool::Pickup    ? sim::ThingKind::Weapon
                                     : kind == sim::Pool::Vehicle ? sim::ThingKind::Wagon
                                     : kind == sim::Pool::Ped     ? sim::ThingKind::Person
                                                                  : sim::ThingKind::LooseObject;
    // Looks at what earlier calls added, so that a world filled by several calls still gets a
    // single player's horse.
    bool withPlayersHorse =
        std::find(world.kinds.begin(), world.kinds.end(), sim::ThingKind::PlayersHorse) != world.kinds.end();
    for (int i = 0; i < count; ++i) {
        EntityHandle handle = firstHandle + i;
        sim::ThingKind made = thingKind;
        // With Horses{8, 1} and handles from 0x10000, i = 0, 8, 16 and so on are horses. The
        // default, modulus 1 and horses 0, makes none, as no remainder is below 0. The modulus
        // must not be 0.
        if (kind == sim::Pool::Ped && handle % horses.modulus < horses.horses) {
            made = withPlayersHorse ? sim::ThingKind::Horse : sim::ThingKind::PlayersHorse;
            withPlayersHorse = true;
        }
        bool horse = made == sim::ThingKind::Horse || made == sim::ThingKind::PlayersHorse;
        sim::ThingTraits traits;
        traits.model = horse ? 0 : plainModel(i); // a horse has the builder's horse model
        Vector3 position{0, 0, 0};
        bool held = false;
        switch (mix) {
        case Mix::Quiet:
            position = wild(random, 800.0f, 3000.0f);
            break;
        case Mix::Busy: {
            // The two flags go round in fours: i = 0 is near and held, 1 far and held, 2 near and
            // free, 3 far and free.
            bool isNear = i % 2 == 0;
            held = (i / 2) % 2 == 0;
            if (isNear) {
                position = near(random);
            } else if (chance(random, 1.0 / 3)) {
                position = pointInTown(random);
            } else {
                position = wild(random, 100.0f, 1500.0f);
            }
            traits.corpse = chance(random, 0.5);
            // Only objects make this second draw. Adding, dropping or reordering a draw shifts the
            // random sequence, and with it the layout of the entities after it.
            if (kind == sim::Pool::Object && chance(random, 0.02))
                traits.model = landmarks[random() % landmarks.size()];
            break;
        }
        case Mix::Town:
            held = true;
            position = pointInTown(random);
            break;
        case Mix::Street: {
            bool landmark = i % 5 == 0;
            // Landmarks take the hashes in turn: i = 0, 5, 10 get hashes 0, 1, 2, starting again
            // at the end of the list, which must not be empty.
            if (landmark) traits.model = landmarks[static_cast<size_t>(i / 5) % landmarks.size()];
            held = i % 2 == 0;
            bool town = chance(random, 0.5);
            if (!held) { // beyond the add range: not taken, whatever it is
                position = town ? pointInTown(random) : wild(random, 100.0f, 2500.0f);
            } else if (landmark) { // within its fixed distance, wherever it stands
                position = town ? pointInTown(random) : wild(random, 100.0f, 1199.0f);
            } else { // within the deletion range of its zone
                position = town ? inTownWithin(random, 299.0f) : wild(random, 100.0f, 599.0f);
            }
            break;
        }
        }
        sim::Entity entity = sim::makeThing(made, handle, position, traits);
        entity.held = held;
        // The two lists grow together: install pairs them by index.
        world.entities.push_back(entity);
        world.kinds.push_back(made);
    }
}

BenchWorld worldOf(sim::Pool kind, Mix mix, int count, Horses horses) {
    BenchWorld world;
    world.towns.push_back(theTown);
    // The seed depends on the mix alone, so different kinds under one mix start from the same
    // random sequence.
    addEntities(world, kind, mix, count, 0x1000, 20240601u + static_cast<uint32_t>(mix), horses);
    return world;
}

BenchWorld frameWorld(int peds, int objects, int vehicles, int pickups) {
    BenchWorld world;
    world.towns.push_back(theTown);
    // The handle blocks start 0x10000 apart, so peds, objects and vehicles can number up to 65536
    // each before their handles run into the next block.
    addEntities(world, sim::Pool::Ped, Mix::Busy, peds, 0x10000, 11, Horses{8, 1});
    addEntities(world, sim::Pool::Object, Mix::Busy, objects, 0x20000, 12);
    addEntities(world, sim::Pool::Vehicle, Mix::Busy, vehicles, 0x30000, 13);
    addEntities(world, sim::Pool::Pickup, Mix::Busy, pickups, 0x40000, 14);
    return world;
}

void install(const BenchWorld& bench) {
    sim::World& world = sim::world();
    // Entities are added to those already there, while the towns are replaced, hence the reset
    // beforehand.
    world.entities.reserve(bench.entities.size());
    for (size_t i = 0; i < bench.entities.size(); ++i)
        sim::addThing(bench.kinds[i], bench.entities[i]);
    world.towns = bench.towns;
}

void restoreHeld(const BenchWorld& world) {
    std::vector<sim::Entity>& entities = sim::world().entities;
    // The shorter list bounds the loop; entities past it keep the flag they have.
    size_t count = entities.size() < world.entities.size() ? entities.size() : world.entities.size();
    for (size_t i = 0; i < count; ++i)
        entities[i].held = world.entities[i].held;
}
