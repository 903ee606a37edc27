// The soak's world: a random, moving world of every kind of entity the trackers list, the episodes
// that come and go in it (guard, loading, the wagon fence, clock steps, an unreadable clock), and
// the settings drawn from the seed. Everything the natives answer about an entity is in its
// sim::Entity; the world answers from there.
#pragma once
#include <stdint.h>

#include "sim/sim.h"

namespace soak {

// ---- randomness: splitmix64, the same sequence everywhere ----

uint64_t next();
double unit();
bool chance(double probability);
int below(int bound);
int between(int low, int high); // inclusive
float uniform(float low, float high);

// ---- the entities ----

constexpr EntityHandle playerCharacter = 1;
constexpr EntityHandle firstHandle = 1000;
constexpr int objectCount = 48, pickupCount = 24, pedCount = 48, vehicleCount = 16;
constexpr int firstObject = 0, firstPickup = firstObject + objectCount, firstPed = firstPickup + pickupCount,
              firstVehicle = firstPed + pedCount, entityCount = firstVehicle + vehicleCount;
constexpr EntityHandle excludedModelEntity = firstHandle + entityCount; // unlisted; only its model counts
constexpr EntityHandle playersHorse = firstHandle + firstPed;           // what the horse native mostly writes
constexpr int32_t otherPedKind = 0x1234;                                // pedKindQuery for a ped not a horse
constexpr uint32_t excludedModel = 0x33000001, pickupModel = 0x70000001;
constexpr uint32_t horseModelPassing = 0x4B4B0001, horseModelFailing = 0x4B4B0002, personModel = 0x11110001;
constexpr uint32_t vehicleModel = 0x56000001, excludedVehicleModel = 0x56000002;

// What the world knows of an entity beyond what sim::Entity answers with.
struct Traits {
    bool landmark; // an object whose model is one of the plugin's landmarks
    float vx, vy;  // per frame, for living peds and vehicles
};
extern Traits traits[entityCount];

int indexOf(EntityHandle handle); // -1 when the handle names none of the listed kinds
sim::Entity& entityAt(int index);
sim::Entity* entityOf(EntityHandle handle); // the listed kinds and the excluded-model entity
const Traits* traitsOf(EntityHandle handle);
float playerDistance(const sim::Entity& entity);

// ---- episodes ----

// Each counts down the frames it has left.
struct Episodes {
    int64_t calendar = 1700000000;
    int framesPerSecond = 60, secondsAtThisRate = 5, framesIntoSecond = 0;
    int unreadableLeft = 0;
    long clockStepsBack = 0, clockStepsForward = 0;
    int guardLeft = 0;
    int32_t guardValue = 1;
    int loadingLeft = 0;
    int wagonLeft = 0;
    EntityHandle wagon = 0;
    bool wagonMarkerOn = false;
    float playerVx = 0, playerVy = 0;
};
extern Episodes episodes;

// The world from the seed, then the settings from the same sequence (loaded as the plugin loads
// them at start).
void setUpWorld(uint64_t seed);
void loadSettings();
// Everything that changes between frames.
void changeTheWorld();

[[noreturn]] void die(const char* what);

} // namespace soak
