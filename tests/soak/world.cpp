// The soak's world: its entities, their lives, the player's walk and the episodes of the game.
#include "world.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "core/shared_state.h"
#include "host/natives.h"
#include "sim/things.h"

namespace soak {

namespace {

// One sequence feeds every world draw, so adding, removing or reordering a single draw changes
// everything that follows for a given seed.
uint64_t randomState;
uint64_t clockRandomState; // the clock steps' own sequence: without them the world is the same

// Advances the caller's state in place and returns a mixed copy of it, so each of the two states
// runs as its own repeatable sequence. A seed of zero works too.
uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result runs from 0 up to but
// not including 1.
double unitOf(uint64_t value) {
    return static_cast<double>(value >> 11) * 0x1.0p-53;
}

} // namespace

uint64_t next() {
    return splitmix(randomState);
}
double unit() {
    return unitOf(next());
}
// As unit() never reaches 1, a probability of 1 always passes and 0 never does. One draw is used
// either way.
bool chance(double probability) {
    return unit() < probability;
}
// The bound must be positive: zero would divide by zero. The result runs from 0 to bound - 1.
int below(int bound) {
    return static_cast<int>(next() % static_cast<uint64_t>(bound));
}
int between(int low, int high) { // inclusive
    return low + below(high - low + 1);
}
// The cast to float can round a draw just under 1 up to 1, so high itself is a possible result.
float uniform(float low, float high) {
    return low + static_cast<float>(unit()) * (high - low);
}

// ---- the entities ----

Traits traits[entityCount];
Episodes episodes;

namespace {

constexpr float mapHalfWidth = 4000;

const sim::Town towns[] = {{-2500, -2000, 300}, {-600, 900, 220},  {1500, 1500, 400},
                           {2600, -1200, 180},  {300, -2800, 260}, {-3000, 2500, 350}};

} // namespace

// Subtracts in 64 bits, so a handle below firstHandle gives a negative index instead of wrapping
// into range. Returns -1 for handles outside the numbered entities.
int indexOf(EntityHandle handle) {
    int64_t index = static_cast<int64_t>(handle) - firstHandle; // junk handles reach here too
    return index >= 0 && index < entityCount ? static_cast<int>(index) : -1;
}
sim::Entity& entityAt(int index) {
    return sim::world().entities[static_cast<size_t>(index)];
}
// Accepts one index more than indexOf: setUpWorld adds an extra ped after the entityCount numbered
// entities. That ped has no Traits, so traitsOf answers null for it.
sim::Entity* entityOf(EntityHandle handle) {
    int64_t index = static_cast<int64_t>(handle) - firstHandle;
    return index >= 0 && index <= entityCount ? &entityAt(static_cast<int>(index)) : nullptr;
}
const Traits* traitsOf(EntityHandle handle) {
    int index = indexOf(handle);
    return index >= 0 ? &traits[index] : nullptr;
}

float playerDistance(const sim::Entity& entity) {
    return sim::distance(sim::world().playerPosition, entity.position);
}

namespace {

// The distance is drawn evenly, not the area, so points crowd towards the centre. The height is
// new, from 0 to 3, whatever the centre's z.
Vector3 around(const Vector3& centre, float low, float high) {
    float d = uniform(low, high), angle = uniform(0, 6.2831853f);
    return Vector3{centre.x + d * cosf(angle), centre.y + d * sinf(angle), uniform(0, 3)};
}

Vector3 intoATown() {
    const sim::Town& town = towns[below(static_cast<int>(sizeof towns / sizeof towns[0]))];
    // Stops at nine tenths of the radius, so the point is clearly inside: at most 270 from the
    // centre of a town of radius 300.
    return around(Vector3{town.x, town.y, 0}, 0, town.radius * 0.9f);
}

// The builder's kind for the soak's entity at this index; the soak then draws the answers that
// make it what it is this time (a ped may be a corpse, a horse or neither). The first ped is the
// player's horse, which the horse native mostly writes.
sim::ThingKind thingKindOf(int index) {
    return index < firstPickup    ? sim::ThingKind::LooseObject
           : index < firstPed     ? sim::ThingKind::Weapon
           : index == firstPed    ? sim::ThingKind::PlayersHorse
           : index < firstVehicle ? sim::ThingKind::Person
                                  : sim::ThingKind::Wagon;
}

// A new life for an entity: listed or not, somewhere, held by nobody or by someone else. The
// builder makes it, with the model and (for a ped) the death drawn for it; the other answers drawn
// are the entity's fields.
void respawn(int index) {
    Traits& t = traits[index];
    const Vector3& player = sim::world().playerPosition;
    double where = unit();
    Vector3 position = where < 0.35   ? around(player, 0, 55) // within the add range
                       : where < 0.45 ? around(player, 0, 28) // within the horses' add range too
                       : where < 0.8  ? around(player, 150, 1600)
                                      : around(player, 0, 3000);
    bool listed = chance(0.85);
    bool held = chance(0.1);
    uint64_t excluded = chance(0.08) ? (chance(0.5) ? 1 : 1ull << 33) : 0;
    t = Traits{};
    sim::Entity& entity = entityAt(index);
    auto make = [&](const sim::ThingTraits& look) {
        entity = sim::makeThing(thingKindOf(index), entity.handle, position, look);
        entity.listed = listed;
        entity.held = held;
        entity.excluded = excluded;
    };
    if (index < firstPickup) {
        int32_t filterFirst = chance(0.05), filterSecond = chance(0.05);
        int32_t passFirst = chance(0.1), passSecond = chance(0.1), passThird = chance(0.1);
        int32_t skipLast = chance(0.15);
        double model = unit();
        t.landmark = model < 0.2;
        make({t.landmark     ? sim::landmarkHashes()[static_cast<size_t>(
                               below(static_cast<int>(sim::landmarkHashes().size())))]
              : model < 0.25 ? excludedModel
                             : 0x5A000000u + static_cast<uint32_t>(below(200))});
        entity.filterFirst = filterFirst;
        entity.filterSecond = filterSecond;
        entity.passFirst = passFirst;
        entity.passSecond = passSecond;
        entity.passThird = passThird;
        entity.skipLast = skipLast;
    } else if (index < firstPed) {
        make({pickupModel});
    } else if (index < firstVehicle) {
        bool corpse = chance(0.4);
        int32_t pedKind = index == firstPed || chance(0.5) ? game::horsePedKind : otherPedKind;
        bool horseBlocked = chance(0.1);
        bool horseFree = chance(0.7);
        double model = unit();
        make({index == firstPed || model < 0.5 ? horseModelPassing
              : model < 0.7                    ? horseModelFailing
                                               : personModel,
              corpse});
        entity.pedKind = pedKind;
        entity.horseBlocked = horseBlocked;
        entity.horseFree = horseFree;
    } else {
        bool term = chance(0.5);
        bool indexGuard = chance(0.5);
        int32_t marker = chance(0.1) ? game::wagonMarker : static_cast<int32_t>(next());
        EntityHandle driver = firstHandle + firstPed + below(pedCount);
        make({chance(0.1) ? excludedVehicleModel : vehicleModel});
        entity.term = term;
        entity.indexGuard = indexGuard;
        entity.marker = marker;
        entity.driver = driver;
    }
    bool moves = index >= firstVehicle || (index >= firstPed && !entity.corpse);
    float speed = moves ? uniform(0, 1.2f) : 0, heading = uniform(0, 6.2831853f);
    t.vx = speed * cosf(heading);
    t.vy = speed * sinf(heading);
}

} // namespace

void setUpWorld(uint64_t seed) {
    randomState = seed;
    clockRandomState = seed ^ 0xC10C4B4C4B5EEDull;
    sim::World& w = sim::world();
    w.towns.assign(std::begin(towns), std::end(towns));
    w.horseModels = {horseModelPassing};
    w.excludedVehicleModels = {excludedVehicleModel};
    w.playerPosition = intoATown();
    sim::world().entities.reserve(entityCount + 1);
    for (int i = 0; i < entityCount; ++i) {
        sim::addThing(thingKindOf(i), firstHandle + i, Vector3{0, 0, 0});
        respawn(i);
    }
    sim::Entity& excluded = sim::addThing(sim::ThingKind::Person,
                                          sim::makeThing(sim::ThingKind::Person, excludedModelEntity,
                                                         Vector3{0, 0, 0}, sim::ThingTraits{excludedModel}));
    excluded.pedKind = otherPedKind;
    excluded.listed = false;
    for (uint32_t hash : sim::landmarkHashes())
        if (hash == excludedModel || (hash >= 0x5A000000u && hash < 0x5A000000u + 200))
            die("a plain model is a landmark");
}

// Everything that changes between frames.
void changeTheWorld() {
    Episodes& e = episodes;
    sim::World& w = sim::world();

    // The calendar, at a frame rate that changes every few seconds; now and then time cannot be read.
    if (++e.framesIntoSecond >= e.framesPerSecond) {
        e.framesIntoSecond = 0;
        ++e.calendar;
        if (--e.secondsAtThisRate <= 0) {
            e.framesPerSecond = between(10, 100); // against the lowest acceptable 30
            e.secondsAtThisRate = between(2, 20);
        }
    }
    // A count of N covers exactly N frames, the one that sets it included. The calendar goes on
    // counting underneath, so time resumes further on when it can be read again.
    if (e.unreadableLeft > 0) {
        --e.unreadableLeft;
    } else if (chance(1.0 / 12000)) {
        e.unreadableLeft = between(60, 800);
    }
    // Now and then the PC's clock is set back or forward, by seconds or by an hour.
    if (unitOf(splitmix(clockRandomState)) < 1.0 / 5000) {
        const int64_t steps[] = {1, 2, 5, 30, 3600};
        int64_t step = steps[splitmix(clockRandomState) % 5];
        bool back = (splitmix(clockRandomState) & 1) != 0;
        e.calendar += back ? -step : step;
        ++(back ? e.clockStepsBack : e.clockStepsForward);
    }
    sim::setCalendarSeconds(e.unreadableLeft > 0 ? -1 : e.calendar);
    if (chance(1.0 / 5000)) {
        const int32_t frameTimes[] = {8, 16, 16, 16, 25, 33};
        sim::setFrameMilliseconds(frameTimes[below(6)]);
    }

    // The guard: stretches of it, in which readiness may change (the world not ready, or the trackers
    // paused), and single frames of it with readiness zero, which the trackers meet with the world
    // still ready. Then loading, and the wagon fence.
    const int32_t nonzero[] = {1, -1, INT32_MIN, 0x100};
    if (e.guardLeft > 0) {
        --e.guardLeft;
        if (chance(0.05)) w.readiness = chance(0.5) ? 0 : nonzero[below(4)];
    } else if (chance(1.0 / 1500)) {
        e.guardLeft = between(2, 400);
        e.guardValue = nonzero[below(4)];
        w.readiness = chance(0.5) ? 0 : nonzero[below(4)];
    } else if (chance(1.0 / 100)) {
        // One frame only: the next call counts this down to 0 and clears the guard. Nothing here
        // restores readiness afterwards; it stays until a later draw changes it.
        e.guardLeft = 1;
        e.guardValue = nonzero[below(4)];
        w.readiness = 0;
    }
    w.guard = e.guardLeft > 0 ? e.guardValue : 0;
    if (e.loadingLeft > 0) {
        --e.loadingLeft;
    } else if (chance(1.0 / 8000)) {
        e.loadingLeft = between(1, 120);
    }
    w.loading = e.loadingLeft > 0 ? 1 : 0;
    if (e.wagonLeft > 0) {
        --e.wagonLeft;
    } else if (chance(1.0 / 4000)) {
        e.wagonLeft = between(30, 600);
        e.wagon = firstHandle + firstVehicle + below(vehicleCount);
        e.wagonMarkerOn = chance(0.7);
    }

    // The player walks, rides, stops, and now and then travels far at once.
    if (chance(1.0 / 150)) {
        float speed = chance(0.2) ? 0 : uniform(0.1f, 4), heading = uniform(0, 6.2831853f);
        e.playerVx = speed * cosf(heading);
        e.playerVy = speed * sinf(heading);
    }
    Vector3& p = w.playerPosition;
    // The point is computed from the old position before p is overwritten. It may fall outside the
    // map; the clamp below brings it back.
    if (chance(1.0 / 3000)) p = chance(0.5) ? intoATown() : around(p, 500, 3000);
    p.x += e.playerVx;
    p.y += e.playerVy;
    // Past the edge, the player is put on it and his speed reversed: 3998 with speed 3 becomes
    // 4001, then 4000 with speed -3, and 3997 on the next frame.
    if (fabsf(p.x) > mapHalfWidth) {
        p.x = copysignf(mapHalfWidth, p.x);
        e.playerVx = -e.playerVx;
    }
    if (fabsf(p.y) > mapHalfWidth) {
        p.y = copysignf(mapHalfWidth, p.y);
        e.playerVy = -e.playerVy;
    }

    // Living peds and vehicles move; entities come and go, and others hold, release and exclude them.
    for (int i = firstPed; i < entityCount; ++i) {
        entityAt(i).position.x += traits[i].vx;
        entityAt(i).position.y += traits[i].vy;
    }
    // Recycles an entity about every fourth frame, near or far. The second respawn below takes
    // only listed entities more than 1800 from the player's new position.
    if (chance(0.25)) respawn(below(entityCount));
    int i = below(entityCount);
    if (entityAt(i).listed && playerDistance(entityAt(i)) > 1800 && chance(0.5)) respawn(i);
    // Holding is ten times as likely as releasing, but a respawn draws held afresh at 10%, which
    // keeps the world from ending up all held.
    if (chance(0.1)) entityAt(below(entityCount)).held = true;
    if (chance(0.01)) entityAt(below(entityCount)).held = false;
    if (chance(0.01)) entityAt(below(entityCount)).excluded = chance(0.5) ? 0 : 1;
}

// ---- settings ----

void loadSettings() {
    // Ranges from the seed: a town ceiling below, at or above the floor of 300.
    const int32_t towns[] = {250, 300, 420, 520};
    int32_t town = towns[below(4)];
    // One time in three equal to the town ceiling, otherwise 100 to 500 above it, so never below
    // it.
    int32_t wilderness = town + (below(3) == 0 ? 0 : between(100, 500));
    int32_t addRange = between(40, 90); // one at a time: the seed decides them in this order
    int32_t horseAddRange = between(20, 30);
    char text[256];
    snprintf(text, sizeof text,
             "[RANGE]\n"
             "Add_To_Tracking_Range=%d\n"
             "Add_To_Tracking_Range_Living_Horses=%d\n"
             "Deletion_Range_In_Town=%d\n"
             "Deletion_Range_Wilderness=%d\n",
             addRange, horseAddRange, town, wilderness);
    // A writable array, because mkdtemp replaces the X characters in place.
    char directory[] = "/tmp/tarrow-soak-XXXXXX";
    if (mkdtemp(directory) == nullptr) die("cannot make a directory for the settings");
    std::string path = std::string(directory) + "/KelmTarrow.ini";
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) die("cannot write the settings");
    fputs(text, file);
    // Closing writes out the buffered text, which must be on disk before loadSharedState opens the
    // path.
    fclose(file);
    // The clock is set before loading, so any time read during the load comes from the episodes'
    // calendar.
    sim::setCalendarSeconds(episodes.calendar);
    loadSharedState(path.c_str());
    // The file goes first, since rmdir removes only an empty directory.
    unlink(path.c_str());
    rmdir(directory);
}

// Ends the process with status 2 and does not return, so callers carry on without handling the
// failure themselves.
void die(const char* what) {
    fprintf(stderr, "soak: %s\n", what);
    exit(2);
}

} // namespace soak
