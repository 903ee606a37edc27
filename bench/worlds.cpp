#include "worlds.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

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

Vector3 atBearing(float distance, float angle) {
    return Vector3{distance * cosf(angle), distance * sinf(angle), 0.0f};
}
// Within 28: inside both add ranges (60, and 30 for living horses).
Vector3 near(Random& random) {
    return atBearing(uniform(random, 2.0f, 28.0f), uniform(random, 0.0f, 2 * pi));
}
// West of the player, so never in the town.
Vector3 wild(Random& random, float low, float high) {
    return atBearing(uniform(random, low, high), uniform(random, 0.6f * pi, 1.4f * pi));
}
Vector3 pointInTown(Random& random) {
    float r = theTown.radius * sqrtf(uniform(random, 0.0f, 1.0f)) * 0.99f;
    float a = uniform(random, 0.0f, 2 * pi);
    return Vector3{theTown.x + r * cosf(a), theTown.y + r * sinf(a), 0.0f};
}
Vector3 inTownWithin(Random& random, float range) {
    for (;;) {
        Vector3 p = pointInTown(random);
        if (sim::distance(p, Vector3{0, 0, 0}) < range) return p;
    }
}

uint32_t plainModel(int i) {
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

void addEntities(BenchWorld& world, sim::Kind kind, Mix mix, int count, EntityHandle firstHandle,
                 uint32_t seed) {
    Random random(seed);
    const std::vector<uint32_t>& landmarks = sim::landmarkHashes();
    // What each kind of entity is, from the builder; the mix decides where it lies, what is held,
    // which peds are corpses and which models the object tracker meets.
    const sim::ThingKind thingKind = kind == sim::Kind::Pickup    ? sim::ThingKind::Weapon
                                     : kind == sim::Kind::Vehicle ? sim::ThingKind::Wagon
                                     : kind == sim::Kind::Ped     ? sim::ThingKind::Person
                                                                  : sim::ThingKind::LooseObject;
    for (int i = 0; i < count; ++i) {
        sim::Entity entity = sim::makeThing(thingKind, firstHandle + i, Vector3{0, 0, 0});
        entity.model = plainModel(i);
        switch (mix) {
        case Mix::Quiet:
            entity.position = wild(random, 800.0f, 3000.0f);
            break;
        case Mix::Busy: {
            bool isNear = i % 2 == 0;
            entity.held = (i / 2) % 2 == 0;
            if (isNear) {
                entity.position = near(random);
            } else if (chance(random, 1.0 / 3)) {
                entity.position = pointInTown(random);
            } else {
                entity.position = wild(random, 100.0f, 1500.0f);
            }
            entity.corpse = chance(random, 0.5);
            if (kind == sim::Kind::Object && chance(random, 0.02))
                entity.model = landmarks[random() % landmarks.size()];
            break;
        }
        case Mix::Town:
            entity.held = true;
            entity.position = pointInTown(random);
            break;
        case Mix::Street: {
            bool landmark = i % 5 == 0;
            if (landmark) entity.model = landmarks[static_cast<size_t>(i / 5) % landmarks.size()];
            entity.held = i % 2 == 0;
            bool town = chance(random, 0.5);
            if (!entity.held) { // beyond the add range: not taken, whatever it is
                entity.position = town ? pointInTown(random) : wild(random, 100.0f, 2500.0f);
            } else if (landmark) { // within its fixed distance, wherever it stands
                entity.position = town ? pointInTown(random) : wild(random, 100.0f, 1199.0f);
            } else { // within the deletion range of its zone
                entity.position = town ? inTownWithin(random, 299.0f) : wild(random, 100.0f, 599.0f);
            }
            break;
        }
        }
        world.entities.push_back(entity);
    }
}

void makeHorses(BenchWorld& world, int modulus, int horses) {
    for (sim::Entity& entity : world.entities) {
        if (entity.kind != sim::Kind::Ped || entity.handle % modulus >= horses) continue;
        sim::makeHorse(entity);
        if (world.playerHorse == 0) world.playerHorse = entity.handle;
    }
}

BenchWorld worldOf(sim::Kind kind, Mix mix, int count) {
    BenchWorld world;
    world.towns.push_back(theTown);
    addEntities(world, kind, mix, count, 0x1000, 20240601u + static_cast<uint32_t>(mix));
    return world;
}

BenchWorld frameWorld(int peds, int objects, int vehicles, int pickups) {
    BenchWorld world;
    world.towns.push_back(theTown);
    addEntities(world, sim::Kind::Ped, Mix::Busy, peds, 0x10000, 11);
    addEntities(world, sim::Kind::Object, Mix::Busy, objects, 0x20000, 12);
    addEntities(world, sim::Kind::Vehicle, Mix::Busy, vehicles, 0x30000, 13);
    addEntities(world, sim::Kind::Pickup, Mix::Busy, pickups, 0x40000, 14);
    makeHorses(world, 8, 1);
    return world;
}

void install(const BenchWorld& bench) {
    sim::World& world = sim::world();
    world.entities = bench.entities;
    world.towns = bench.towns;
    world.playerHorse = bench.playerHorse;
}

void restoreHeld(const BenchWorld& world) {
    std::vector<sim::Entity>& entities = sim::world().entities;
    size_t count = entities.size() < world.entities.size() ? entities.size() : world.entities.size();
    for (size_t i = 0; i < count; ++i)
        entities[i].held = world.entities[i].held;
}
