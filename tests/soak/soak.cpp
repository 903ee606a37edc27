// The soak: the whole plugin (five trackers and the governor, registered by DllMain) in a random,
// moving world for a long run, every pass checked against what the trackers were shown.
//
//   tarrow_soak [--frames N] [--seed S] [--minutes M]
//
// The world changes only between frames, and within a frame every tracker runs before the governor,
// so what the trackers act on in a frame is the shared state as the frame began and the world as it
// stands. The soak answers the natives that show it holds, releases and passes, judges each against
// those values, and after each frame checks what should have happened and did not.
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sim/coroutine.h" // the running script: how the soak tells the six apart
#include "sim/sim.h"
#include "core/entry.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "trackers/horse_tracker.h"
#include "trackers/landmark_models.h"
#include "trackers/vehicle_tracker.h"

namespace {

// ---- options ----

struct Options {
    long frames = 1000000;
    uint64_t seed = 1;
    // Wall-clock limit. main looks at it once every 1024 frames, so a run can go a little past it,
    // and reaching it ends the run without failing it.
    double minutes = 30;
};

// Exit status 2 means the soak could not run, here as in die(). A run that finishes with
// violations returns 1 from main instead.
[[noreturn]] void usage() {
    fprintf(stderr, "usage: tarrow_soak [--frames N] [--seed S] [--minutes M]\n");
    exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        // Each option takes a value, so an option standing last on the line is refused before its
        // name is even looked at.
        if (i + 1 >= argc) usage();
        char* end = nullptr;
        const char* value = argv[i + 1];
        if (strcmp(argv[i], "--frames") == 0) {
            options.frames = strtol(value, &end, 10);
        } else if (strcmp(argv[i], "--seed") == 0) {
            options.seed = strtoull(value, &end, 10);
        } else if (strcmp(argv[i], "--minutes") == 0) {
            options.minutes = strtod(value, &end);
        } else {
            usage();
        }
        // end == value catches text with no number at its start, and a nonzero *end catches
        // trailing text: "10x" parses as 10 but leaves end at the x.
        if (end == value || *end != '\0') usage();
        ++i;
    }
    if (options.frames < 1 || options.minutes <= 0) usage();
    return options;
}

[[noreturn]] void die(const char* what) {
    fprintf(stderr, "soak: %s\n", what);
    exit(2);
}

// ---- randomness: splitmix64, the same sequence everywhere ----

uint64_t randomState;
// Each call advances the one shared state, so a seed replays a run only while the draws keep their
// order. Adding, removing or reordering a single draw anywhere changes everything the seed
// produces after it.
uint64_t next() {
    uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// The top 53 bits, as many as a double's significand holds, scaled by 2 to the power of -53. The
// result lies in [0, 1) and is never 1.
double unit() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}
// Since unit() stays below 1, a probability of 1 is always met and a probability of 0 never is.
bool chance(double probability) {
    return unit() < probability;
}
// The bound must be above zero: zero would make this a remainder by zero, so callers that pick
// from a container must have filled it first.
int below(int bound) {
    return static_cast<int>(next() % static_cast<uint64_t>(bound));
}
// Needs low <= high. between(10, 100) draws below(91), which is 0 to 90, and so gives 10 to 100.
int between(int low, int high) { // inclusive
    return low + below(high - low + 1);
}
float uniform(float low, float high) {
    return low + static_cast<float>(unit()) * (high - low);
}

// ---- the scripts, in the order DllMain registers them ----

enum Script {
    objectScript,
    corpseScript,
    weaponScript,
    vehicleScript,
    horseScript,
    governorScript,
    scriptCount
};
const char* const scriptNames[scriptCount] = {"object tracker",  "corpse tracker", "weapon tracker",
                                              "vehicle tracker", "horse tracker",  "governor"};

// Indexed by Script and filled during the first frame, as each script makes its first native call.
sim::Coroutine* scriptCoroutines[scriptCount];
int knownScripts = 0;
bool learningScripts = true; // the first frame: each script runs once, in registration order

// Natives are answered without being told who calls, so the caller is known by its coroutine. A
// coroutine not met before takes the next free index, which is right only because the scripts
// first run in the order of the enum. Outside the first frame an unknown coroutine ends the soak.
int runningScript(uint64_t hash) {
    sim::Coroutine* running = sim::coroutineRunning();
    for (int i = 0; i < knownScripts; ++i)
        if (scriptCoroutines[i] == running) return i;
    if (!learningScripts || running == nullptr || knownScripts == scriptCount)
        die("a native call from a script the soak does not know");
    // Each tracker's pass begins with the player-character query, the governor's with the loading test.
    uint64_t first = knownScripts == governorScript ? native::loadingTest : native::playerCharacterQuery;
    // The five trackers share the same first query, so this can tell a tracker from the governor
    // but not one tracker from another. For those the order of registration is relied on.
    if (hash != first) die("the scripts did not begin as registered");
    scriptCoroutines[knownScripts] = running;
    return knownScripts++;
}

// ---- the world ----

constexpr EntityHandle playerCharacter = 1;
constexpr EntityHandle firstHandle = 1000;
constexpr int objectCount = 48, pickupCount = 24, pedCount = 48, vehicleCount = 16;
// Objects take indices 0 to 47, pickups 48 to 71, peds 72 to 119 and vehicles 120 to 135, which
// makes entityCount 136. Handles are the index plus 1000, so the excluded-model entity is 1136 and
// the player's horse, the first ped, is 1072.
constexpr int firstObject = 0, firstPickup = firstObject + objectCount, firstPed = firstPickup + pickupCount,
              firstVehicle = firstPed + pedCount, entityCount = firstVehicle + vehicleCount;
constexpr EntityHandle excludedModelEntity = firstHandle + entityCount; // unlisted; only its model counts
constexpr EntityHandle playersHorse = firstHandle + firstPed;           // what the horse native mostly writes
constexpr int32_t horsePedKind = static_cast<int32_t>(0x9BA3F8C6);
constexpr int32_t wagonMarker = 14594;
constexpr uint32_t excludedModel = 0x33000001, pickupModel = 0x70000001;
constexpr uint32_t horseModelPassing = 0x4B4B0001, horseModelFailing = 0x4B4B0002, personModel = 0x11110001;
constexpr uint32_t vehicleModel = 0x56000001, excludedVehicleModel = 0x56000002;
constexpr float mapHalfWidth = 4000;
constexpr float landmarkReleaseDistance = 1200.0f;

// What the soak's answers say about an entity, beyond what sim::Entity holds.
struct Traits {
    // The three pass flags matter only against skipLast: objectSkipped() lets any one of them
    // rescue an object from it, but not from the two filters, the exclusion or the excluded model.
    bool filterFirst, filterSecond, passFirst, passSecond, passThird, skipLast, landmark; // objects
    bool horseKind, blocked, free;                                                        // peds
    bool term, indexGuard;                                                                // vehicles
    int32_t marker;
    // The handle of one of the peds. That ped's corpse flag is read when the vehicle is judged, so
    // a later life of the ped can change whether the vehicle may be held.
    EntityHandle driver;
    float vx, vy; // per frame, for living peds and vehicles
};

// Parallel to the sim's entity list by index. The excluded-model entity has no entry here, which
// is why traitsOf() gives null for it where entityOf() does not.
Traits traits[entityCount];
std::vector<uint32_t> landmarkHashes;

const sim::Town towns[] = {{-2500, -2000, 300}, {-600, 900, 220},  {1500, 1500, 400},
                           {2600, -1200, 180},  {300, -2800, 260}, {-3000, 2500, 350}};

int indexOf(EntityHandle handle) { // -1 when the handle names none of the listed kinds
    // The difference is taken in 64 bits, because INT32_MIN less 1000 would not fit in 32.
    int64_t index = static_cast<int64_t>(handle) - firstHandle; // junk handles reach here too
    return index >= 0 && index < entityCount ? static_cast<int>(index) : -1;
}
// Does not check the index. It relies on the sim's list standing in the order in which
// setUpWorld() added the entities.
sim::Entity& entityAt(int index) {
    return sim::world().entities[static_cast<size_t>(index)];
}
sim::Entity* entityOf(EntityHandle handle) { // the listed kinds and the excluded-model entity
    int64_t index = static_cast<int64_t>(handle) - firstHandle;
    // The <= lets index entityCount through, which is the excluded-model entity added last.
    // Callers must allow for null, as junk handles come here as well.
    return index >= 0 && index <= entityCount ? &entityAt(static_cast<int>(index)) : nullptr;
}
const Traits* traitsOf(EntityHandle handle) {
    int index = indexOf(handle);
    return index >= 0 ? &traits[index] : nullptr;
}

// The trackers' distance query is answered from this same function, so a tracker and the oracle
// that measure the same two points get the same float and cannot disagree at the edge of a range.
float distanceBetween(const Vector3& a, const Vector3& b) {
    double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
           dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(sqrt(dx * dx + dy * dy + dz * dz));
}
// Height is ignored and the edge counts as inside. For the town at (-2500, -2000) with radius 300,
// a point at (-2200, -2000) gives 90000 <= 90000 and is in town.
bool inTown(const Vector3& at) {
    for (const sim::Town& town : towns) {
        double dx = static_cast<double>(at.x) - town.x, dy = static_cast<double>(at.y) - town.y;
        if (dx * dx + dy * dy <= static_cast<double>(town.radius) * town.radius) return true;
    }
    return false;
}
float playerDistance(const sim::Entity& entity) {
    return distanceBetween(sim::world().playerPosition, entity.position);
}

// Episodes of the world: each counts down the frames it has left.
struct Episodes {
    // The true calendar. It keeps counting while the sim is told that time cannot be read, so the
    // first readable value afterwards may have jumped by many seconds.
    int64_t calendar = 1700000000;
    int framesPerSecond = 60, secondsAtThisRate = 5, framesIntoSecond = 0;
    int unreadableLeft = 0;
    int guardLeft = 0;
    int32_t guardValue = 1;
    int loadingLeft = 0;
    int wagonLeft = 0;
    EntityHandle wagon = 0;
    bool wagonMarkerOn = false;
    float playerVx = 0, playerVy = 0;
};
Episodes episodes;

// The distance itself is drawn evenly, not the area, so places crowd towards the centre. The
// height is a fresh value from 0 to 3 and does not follow the centre's.
Vector3 around(const Vector3& centre, float low, float high) {
    float d = uniform(low, high), angle = uniform(0, 6.2831853f);
    return Vector3{centre.x + d * cosf(angle), centre.y + d * sinf(angle), uniform(0, 3)};
}

Vector3 intoATown() {
    const sim::Town& town = towns[below(static_cast<int>(sizeof towns / sizeof towns[0]))];
    // Stopping at nine tenths of the radius keeps the place clearly inside, so inTown() holds for
    // it.
    return around(Vector3{town.x, town.y, 0}, 0, town.radius * 0.9f);
}

// A new life for an entity: listed or not, somewhere, held by nobody or by someone else.
void respawn(int index) {
    sim::Entity& entity = entityAt(index);
    Traits& t = traits[index];
    const Vector3& player = sim::world().playerPosition;
    // One draw picks the ring: 35% land within 55 of the player, 10% within 28, 35% between 150
    // and 1600, and the remaining 20% anywhere up to 3000. The near rings give the trackers
    // something to hold and the far ones something to release.
    double where = unit();
    entity.position = where < 0.35   ? around(player, 0, 55) // within the add range
                      : where < 0.45 ? around(player, 0, 28) // within the horses' add range too
                      : where < 0.8  ? around(player, 150, 1600)
                                     : around(player, 0, 3000);
    entity.listed = chance(0.85);
    entity.held = chance(0.1);
    // The exclusion is a 64-bit answer. The second value has only bit 33 set, so a reader that
    // kept just the low 32 bits would see zero and take the entity for one not excluded.
    entity.excluded = chance(0.08) ? (chance(0.5) ? 1 : 1ull << 33) : 0;
    entity.corpse = false;
    // Clears the previous life first, so the traits that the branch below does not set stay false
    // or zero.
    t = Traits{};
    if (index < firstPickup) {
        t.filterFirst = chance(0.05);
        t.filterSecond = chance(0.05);
        t.passFirst = chance(0.1);
        t.passSecond = chance(0.1);
        t.passThird = chance(0.1);
        t.skipLast = chance(0.15);
        // One draw splits the models: below 0.2 a landmark, from there to 0.25 the excluded model,
        // and otherwise one of 200 plain models. The landmark trait is set from the same draw, so
        // it agrees with the model.
        double model = unit();
        t.landmark = model < 0.2;
        entity.model =
            t.landmark ? landmarkHashes[static_cast<size_t>(below(static_cast<int>(landmarkHashes.size())))]
            : model < 0.25 ? excludedModel
                           : 0x5A000000u + static_cast<uint32_t>(below(200));
    } else if (index < firstPed) {
        entity.model = pickupModel;
    } else if (index < firstVehicle) {
        entity.corpse = chance(0.4);
        // The first ped is the one named by playersHorse, so it is made a horse with the passing
        // model in every life. Otherwise the release of the player's horse, which needs that
        // model, would seldom come up.
        t.horseKind = index == firstPed || chance(0.5);
        t.blocked = chance(0.1);
        t.free = chance(0.7);
        // Drawn apart from horseKind, so mismatches occur too, such as a horse kind with a
        // person's model, and the trackers' two tests are exercised separately.
        double model = unit();
        entity.model = index == firstPed || model < 0.5 ? horseModelPassing
                       : model < 0.7                    ? horseModelFailing
                                                        : personModel;
    } else {
        t.term = chance(0.5);
        t.indexGuard = chance(0.5);
        t.marker = chance(0.1) ? wagonMarker : static_cast<int32_t>(next());
        t.driver = firstHandle + firstPed + below(pedCount);
        entity.model = chance(0.1) ? excludedVehicleModel : vehicleModel;
    }
    // Objects, pickups and corpses stand still, while vehicles and living peds get a speed of up
    // to 1.2 per frame. changeTheWorld() can therefore add the velocity of every ped and vehicle
    // without asking which are dead.
    bool moves = index >= firstVehicle || (index >= firstPed && !entity.corpse);
    float speed = moves ? uniform(0, 1.2f) : 0, heading = uniform(0, 6.2831853f);
    t.vx = speed * cosf(heading);
    t.vy = speed * sinf(heading);
}

void setUpWorld(uint64_t seed) {
    // Must come first, since the town picked for the player and everything after it draws from
    // this state.
    randomState = seed;
    // The player is placed before any entity, because respawn() measures its rings from the
    // player.
    sim::world().playerPosition = intoATown();
    // The list must be full before the first respawn(), which picks from it with below(size). An
    // empty list would mean a remainder by zero.
    for (uint32_t hash : landmarkNumericHashes)
        landmarkHashes.push_back(hash);
    for (const char* name : landmarkModelNames)
        landmarkHashes.push_back(sim::modelNameHash(name));
    // Room for all the entities and the excluded-model one, so adding them does not reallocate the
    // list.
    sim::world().entities.reserve(entityCount + 1);
    for (int i = 0; i < entityCount; ++i) {
        sim::Kind kind = i < firstPickup    ? sim::Kind::Object
                         : i < firstPed     ? sim::Kind::Pickup
                         : i < firstVehicle ? sim::Kind::Ped
                                            : sim::Kind::Vehicle;
        // Handles run in step with the indices. indexOf() and entityOf() are plain subtractions
        // that depend on this.
        sim::addEntity(kind, firstHandle + i, Vector3{0, 0, 0});
        respawn(i);
    }
    // Added last, so it sits at index entityCount, just past the range that is respawned, moved or
    // listed. It exists so that the excluded-model query has an entity to name.
    sim::Entity& excluded = sim::addEntity(sim::Kind::Ped, excludedModelEntity, Vector3{0, 0, 0});
    excluded.model = excludedModel;
    excluded.listed = false;
    // The oracle goes by the landmark trait and not by the model. If a plain or excluded model
    // were also in the landmark list, it would judge such an object by the wrong release distance,
    // so the soak refuses to start.
    for (uint32_t hash : landmarkHashes)
        if (hash == excludedModel || (hash >= 0x5A000000u && hash < 0x5A000000u + 200))
            die("a plain model is a landmark");
}

// Everything that changes between frames.
void changeTheWorld() {
    Episodes& e = episodes;
    sim::World& w = sim::world();

    // The calendar, at a frame rate that changes every few seconds; now and then time cannot be read.
    if (++e.framesIntoSecond >= e.framesPerSecond) {
        // A calendar second lasts framesPerSecond frames here, whatever frame time the sim has
        // been given. At 60, the sixtieth frame moves the calendar on by one.
        e.framesIntoSecond = 0;
        ++e.calendar;
        if (--e.secondsAtThisRate <= 0) {
            e.framesPerSecond = between(10, 100); // against the lowest acceptable 30
            e.secondsAtThisRate = between(2, 20);
        }
    }
    // The count includes the frame it is drawn in: a draw of 60 makes this frame and the next 59
    // unreadable, and the frame that counts it down to zero can read time again.
    if (e.unreadableLeft > 0) {
        --e.unreadableLeft;
    } else if (chance(1.0 / 12000)) {
        e.unreadableLeft = between(60, 800);
    }
    sim::setCalendarSeconds(e.unreadableLeft > 0 ? -1 : e.calendar);
    if (chance(1.0 / 5000)) {
        // The repeated 16 is a weight: it comes up in half of the draws.
        const int32_t frameTimes[] = {8, 16, 16, 16, 25, 33};
        sim::setFrameMilliseconds(frameTimes[below(6)]);
    }

    // The guard: stretches of it, in which readiness may change (the world not ready, or the trackers
    // paused), and single frames of it with readiness zero, which the trackers meet with the world
    // still ready. Then loading, and the wagon fence.
    const int32_t nonzero[] = {1, -1, INT32_MIN, 0x100};
    // A count of 1 covers just the frame that sets it, since the next one takes it to zero and the
    // guard drops. Readiness is not restored when the guard ends; it keeps whatever value it was
    // last given.
    if (e.guardLeft > 0) {
        --e.guardLeft;
        if (chance(0.05)) w.readiness = chance(0.5) ? 0 : nonzero[below(4)];
    } else if (chance(1.0 / 1500)) {
        e.guardLeft = between(2, 400);
        // Drawn once, so the guard shows the same value for its whole stretch. The choices include
        // negative numbers and values whose low byte is zero, so a test for "above zero" or one of
        // a single byte would miss some of them.
        e.guardValue = nonzero[below(4)];
        w.readiness = chance(0.5) ? 0 : nonzero[below(4)];
    } else if (chance(1.0 / 100)) {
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
        // An episode names one vehicle as the player's wagon. In the 30% of episodes without the
        // marker the other conditions still hold, so a fence that fired without checking the
        // marker would be caught in onRelease().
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
    // The jump comes before the step and the clamp below, so a journey that would land beyond the
    // map's edge is pulled back as well.
    if (chance(1.0 / 3000)) p = chance(0.5) ? intoATown() : around(p, 500, 3000);
    p.x += e.playerVx;
    p.y += e.playerVy;
    // Besides clamping the position, this turns the velocity round. Otherwise the player would
    // press against the edge until the next change of heading.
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
    // One new life in about four frames, for any of the 136 entities.
    if (chance(0.25)) respawn(below(entityCount));
    int i = below(entityCount);
    // Listed entities the player has left far behind are given a new life half the time, and many
    // of those start near the player, so a long run does not drift into an empty world.
    if (entityAt(i).listed && playerDistance(entityAt(i)) > 1800 && chance(0.5)) respawn(i);
    // Holds that no tracker made. They are ten times as frequent as the outside releases below, so
    // the trackers regularly find entities held by others, which they must release when too far
    // away just like their own.
    if (chance(0.1)) entityAt(below(entityCount)).held = true;
    if (chance(0.01)) entityAt(below(entityCount)).held = false;
    if (chance(0.01)) entityAt(below(entityCount)).excluded = chance(0.5) ? 0 : 1;
}

// ---- what the trackers were shown, and what they did ----

struct Seen { // as the frame begins
    long frame;
    // Copied before the scripts run. The governor runs last and may change the shared state, so
    // judging the trackers by the values after the frame would judge them by something they were
    // not shown.
    bool ready, healthy;
    int32_t town, wilderness;
    int32_t guard;
    // This is -1 while time cannot be read.
    int64_t calendar;
};
Seen seen;

// A hold made during the frame does not show here, so checkFrame() can ask what was already held
// when the scripts began.
uint8_t heldAtStart[entityCount];
// Frame numbers in place of flags, so nothing needs clearing between frames. main fills these with
// -1, as a zero would read as "in frame 0". The extra slot belongs to the excluded-model entity,
// which onHold() and onRelease() may index.
long releasedIn[entityCount + 1];
long heldIn[entityCount + 1];
// By listing position in this frame's pass: the vehicle query's second value, and the player's horse
// as the horse native left it.
int32_t secondWritten[vehicleCount];
EntityHandle playersHorseWritten[pedCount];
int vehicleQueries = 0, horseQueries = 0;
long enumeratedIn[scriptCount];
bool markerOfThePlayerLast[scriptCount]; // the wagon fence asks it right before its release
long governorPassIn = -1;
// Counts the governor's passes up to and including the one that prints, and is compared with the
// number in the FPS line.
int governorPassesSinceLine = 0;
// The oracle's own copy of the second of the last FPS line, kept apart from the plugin's so that
// the two can be compared.
int64_t stamp = 0;
bool unloaded = false;

struct Counts {
    long trackerPasses, enumeratingPasses, holds, holdsDue, releases, wagonReleases, playersHorseReleases,
        releasesDue, junkWritten, governorPasses, lines, framesNotReady, framesGateClosed, framesGuarded,
        framesUnreadable, framesLoading;
};
Counts counts;
long violations = 0;

void violation(const char* format, ...) {
    ++violations;
    // The count goes on although printing stops after 25, so the total at the end and the failing
    // exit status still take in the rest.
    if (violations > 25) return;
    fprintf(stderr, "soak: frame %ld: ", seen.frame);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
}

sim::Kind kindOf(int script) {
    switch (script) {
    case objectScript:
        return sim::Kind::Object;
    case weaponScript:
        return sim::Kind::Pickup;
    case vehicleScript:
        return sim::Kind::Vehicle;
    // The corpse and horse trackers both list peds, so they share this kind and the same index
    // range.
    default:
        return sim::Kind::Ped;
    }
}
uint64_t releaseNativeOf(int script) {
    return script == objectScript || script == weaponScript ? native::objectRelease
           : script == vehicleScript                        ? native::vehicleRelease
                                                            : native::pedRelease;
}

// The entities a tracker lists: a range of indices.
int firstOf(int script) {
    return script == objectScript    ? firstObject
           : script == weaponScript  ? firstPickup
           : script == vehicleScript ? firstVehicle
                                     : firstPed;
}
// One past the last index, so loops run from firstOf() up to but not including this.
int endOf(int script) {
    return script == objectScript    ? firstPickup
           : script == weaponScript  ? firstPed
           : script == vehicleScript ? entityCount
                                     : firstVehicle;
}

bool objectSkipped(const sim::Entity& entity, const Traits& t) {
    // Any one of these is enough, whatever the pass flags say.
    if (t.filterFirst || entity.excluded != 0 || t.filterSecond) return true;
    if (!t.passFirst && !t.passSecond && !t.passThird && t.skipLast) return true;
    return entity.model == excludedModel;
}

// Whether the tracker's rule lets the entity go, with the ranges the trackers saw.
bool beyondReleaseDistance(int script, const sim::Entity& entity, const Traits& t) {
    // Entities and player do not move within a frame, so this distance is the one the tracker met,
    // even when checkFrame() asks after the frame. The comparisons are strict: an entity exactly
    // at its range is kept.
    float away = playerDistance(entity);
    float town = static_cast<float>(seen.town), wilderness = static_cast<float>(seen.wilderness);
    switch (script) {
    case objectScript:
        // Landmarks have one distance of their own, in town or out, and ignore both live ranges.
        if (t.landmark) return away > landmarkReleaseDistance;
        break;
    case horseScript:
        // Past the wilderness range any horse goes. Nearer, the town range applies to one in town
        // or to one with the passing model that is not free. With ranges 300 and 500, a passing
        // horse 400 away in the open goes if it is not free and stays if it is.
        if (away > wilderness) return true;
        if ((entity.model == horseModelPassing && !t.free) || inTown(entity.position)) return away > town;
        return false;
    default:
        break;
    }
    return away > (inTown(entity.position) ? town : wilderness);
}

// Whether the tracker may hold the entity, given what the vehicle query wrote as its second value and
// what the horse native left as the player's horse for it.
bool eligibleForHold(int script, const sim::Entity& entity, const Traits& t, int32_t second,
                     EntityHandle playersHorseNow) {
    switch (script) {
    case objectScript:
        return !objectSkipped(entity, t);
    case corpseScript:
        return entity.corpse;
    case vehicleScript: {
        const sim::Entity* driver = entityOf(t.driver);
        // A vehicle whose driver is a corpse counts as if its own term test had passed.
        bool term = t.term || (driver != nullptr && driver->corpse);
        // Any one of the three is enough. In town the term does not help, so a vehicle there with
        // a nonzero second value and its index guard set may not be held, while a second value of
        // zero allows it.
        bool condition = (!inTown(entity.position) && term) || second == 0 || !t.indexGuard;
        return entity.model != excludedVehicleModel && t.marker != wagonMarker && condition;
    }
    case horseScript:
        return t.horseKind && !t.blocked && !inTown(entity.position) && entity.model == horseModelPassing &&
               t.free && entity.handle != playersHorseNow;
    default:
        // The weapon tracker has no filter of its own here: any pickup within range may be held.
        return true;
    }
}

sim::Answer onHold(const sim::NativeArguments& a) {
    int script = runningScript(native::holdCall);
    ++counts.holds;
    EntityHandle handle = a.intAt(0);
    if (!seen.ready) violation("%s held %d while the world was not ready", scriptNames[script], handle);
    // The gate counts only while the governor is enabled. With it off, an unhealthy frame rate
    // must not stop a hold, and checkFrame() then expects the hold to be made.
    if (sharedState.governorEnabled && !seen.healthy)
        violation("%s held %d with the frame-rate gate closed", scriptNames[script], handle);
    if (seen.guard != 0) violation("%s held %d under the guard query", scriptNames[script], handle);
    if (sim::Entity* entity = entityOf(handle)) {
        int32_t range = script == horseScript ? sharedState.horseAddRange : sharedState.addRange;
        // Written as a negated <= so that a distance exactly at the range passes and one that is
        // not a number fails.
        if (entity->kind != kindOf(script) || !(playerDistance(*entity) <= static_cast<float>(range)))
            violation("%s held %d, %.1f away, beyond its add range", scriptNames[script], handle,
                      static_cast<double>(playerDistance(*entity)));
        const Traits* t = traitsOf(handle);
        // The vehicle query and the horse native wrote these for this entity.
        if (t == nullptr || !eligibleForHold(script, *entity, *t, vehicleQuerySecond, playerHorseHandle))
            violation("%s held %d, which it may not hold", scriptNames[script], handle);
        // Takes effect at once, so a script later in the same frame finds the entity held: the
        // horse tracker sees what the corpse tracker has just done.
        entity->held = true;
        heldIn[entity - &entityAt(0)] = seen.frame;
    }
    return sim::Answer{};
}

sim::Answer onRelease(uint64_t hash, const sim::NativeArguments& a) {
    int script = runningScript(hash);
    int32_t* place = a.pointerAt<int32_t>(0);
    // Read before anything else, since the end of this function may overwrite the place with junk.
    EntityHandle handle = *place;
    sim::Entity* entity = entityOf(handle);
    const Traits* t = traitsOf(handle);
    // The fence is recognised by what came before it: the script's last relevant query was for the
    // player's marker, with no exclusion query since. An ordinary release has the exclusion query
    // in between, which clears the flag.
    if (script == vehicleScript && markerOfThePlayerLast[script]) {
        // The wagon fence: no distance, guard or exclusion; only its own three conditions.
        ++counts.wagonReleases;
        if (episodes.wagonLeft == 0 || !episodes.wagonMarkerOn || handle != episodes.wagon)
            violation("a wagon-fence release of %d without its conditions", handle);
    } else if (script == horseScript && place == &playerHorseHandle) {
        // The player's horse: released whenever listed, held and passing the model test.
        ++counts.playersHorseReleases;
        if (entity == nullptr || !entity->held || entity->model != horseModelPassing)
            violation("a player's-horse release of %d, which is not held or fails the model test", handle);
    } else {
        ++counts.releases;
        // The three release natives share this function, so the hash is the one sign of whether
        // the tracker used the native for its own kind.
        if (hash != releaseNativeOf(script))
            violation("%s released with the wrong native", scriptNames[script]);
        if (seen.guard != 0) violation("%s released %d under the guard query", scriptNames[script], handle);
        if (entity == nullptr || t == nullptr || entity->kind != kindOf(script)) {
            violation("%s released %d, which is none of its kind", scriptNames[script], handle);
        } else {
            if (entity->excluded != 0) violation("%s released the excluded %d", scriptNames[script], handle);
            if ((script == objectScript && objectSkipped(*entity, *t)) ||
                (script == horseScript && !t->horseKind))
                violation("%s released %d, which its filters leave alone", scriptNames[script], handle);
            if (!beyondReleaseDistance(script, *entity, *t))
                violation("%s released %d within its release distance (%.1f away, ranges %d and %d)",
                          scriptNames[script], handle, static_cast<double>(playerDistance(*entity)),
                          seen.town, seen.wilderness);
        }
    }
    if (entity != nullptr) {
        // Cleared after the checks above, because the test of the player's horse needs to know
        // whether it was still held.
        entity->held = false;
        releasedIn[entity - &entityAt(0)] = seen.frame;
    }
    if (chance(0.1)) { // the release native may rewrite the place it was given
        // The last choice is a real handle, so a tracker that went on using the rewritten place
        // could act on another entity and not just on one that does not exist.
        const int32_t junk[] = {0, -1, INT32_MIN, INT32_MAX, firstHandle + below(entityCount)};
        *place = junk[below(5)];
        ++counts.junkWritten;
    }
    return sim::Answer{};
}

void markEnumerated(int script) {
    ++counts.enumeratingPasses;
    // checkFrame() asks for holds and releases only from trackers marked here in the same frame,
    // so a pass that stopped before enumerating owes nothing.
    enumeratedIn[script] = seen.frame;
    if (!seen.ready) violation("%s enumerated while the world was not ready", scriptNames[script]);
}

sim::Answer truth(bool value) {
    return sim::intAnswer(value ? 1 : 0);
}

void answerTheNatives() {
    using sim::answer;
    using sim::Answer;
    using Arguments = const sim::NativeArguments&;
    answer(native::playerCharacterQuery, [](Arguments) {
        int script = runningScript(native::playerCharacterQuery);
        // This query opens a tracker's pass, so the listing positions restart from zero here.
        // Without that, the values recorded in one frame would be matched with the entities of
        // another.
        if (script == vehicleScript) vehicleQueries = 0;
        if (script == horseScript) horseQueries = 0;
        ++counts.trackerPasses;
        if (unloaded) violation("a tracker ran after unload");
        return sim::intAnswer(playerCharacter);
    });
    answer(native::loadingTest, [](Arguments) {
        // Called for its check alone: it registers the governor in the first frame and ends the
        // soak if a stranger calls.
        runningScript(native::loadingTest);
        ++counts.governorPasses;
        // Counted at the start of the pass, so the pass that prints the line is part of the number
        // in it.
        ++governorPassesSinceLine;
        governorPassIn = seen.frame;
        return sim::intAnswer(sim::world().loading);
    });
    // The first call of a pass after its enumeration.
    sim::answerFor(native::positionQuery, playerCharacter, [](Arguments) {
        int script = runningScript(native::positionQuery);
        if (script != objectScript) markEnumerated(script); // the object tracker asks it for every object
        return sim::vectorAnswer(sim::world().playerPosition);
    });
    answer(native::excludedModelEntityQuery, [](Arguments) {
        // Marks the object tracker's pass in place of the position query, which that tracker
        // repeats for each object and which would count one pass many times.
        markEnumerated(runningScript(native::excludedModelEntityQuery));
        return sim::intAnswer(excludedModelEntity);
    });

    answer(native::holdCall, onHold);
    for (uint64_t hash : {native::objectRelease, native::pedRelease, native::vehicleRelease})
        answer(hash, [hash](Arguments a) { return onRelease(hash, a); });
    answer(native::exclusionQuery, [](Arguments a) {
        markerOfThePlayerLast[runningScript(native::exclusionQuery)] = false;
        const sim::Entity* entity = entityOf(a.intAt(0));
        return sim::word64Answer(entity != nullptr ? entity->excluded : 0);
    });
    answer(native::markerQuery, [](Arguments a) {
        int script = runningScript(native::markerQuery);
        if (a.intAt(0) == playerCharacter) {
            // Remembered until the script's next exclusion query, so that onRelease() can
            // recognise the wagon fence.
            markerOfThePlayerLast[script] = true;
            return sim::intAnswer(episodes.wagonLeft > 0 && episodes.wagonMarkerOn ? wagonMarker : 0);
        }
        const Traits* t = traitsOf(a.intAt(0));
        return sim::intAnswer(t != nullptr ? t->marker : 0);
    });
    answer(native::distanceQuery, [](Arguments a) {
        return sim::floatAnswer(distanceBetween(Vector3{a.floatAt(0), a.floatAt(1), a.floatAt(2)},
                                                Vector3{a.floatAt(3), a.floatAt(4), a.floatAt(5)}));
    });
    answer(native::townTest, [](Arguments a) {
        return truth(inTown(Vector3{a.floatAt(0), a.floatAt(1), a.floatAt(2)}));
    });

    // Traits, by the entity in the first argument.
    auto trait = [](bool Traits::*member) {
        // Makes one answer out of one flag. The member pointer is copied into the answer, and a
        // handle without traits is answered with false.
        return [member](Arguments a) {
            const Traits* t = traitsOf(a.intAt(0));
            return truth(t != nullptr && t->*member);
        };
    };
    answer(native::objectFilterFirst, trait(&Traits::filterFirst));
    answer(native::objectFilterSecond, trait(&Traits::filterSecond));
    answer(native::objectPassFirst, trait(&Traits::passFirst));
    answer(native::objectPassSecond, trait(&Traits::passSecond));
    answer(native::objectPassThird, trait(&Traits::passThird));
    answer(native::objectSkipLast, trait(&Traits::skipLast));
    answer(native::horseBlockTest, trait(&Traits::blocked));
    answer(native::horseFreeTest, trait(&Traits::free));
    answer(native::vehicleTermTest, trait(&Traits::term));
    answer(native::vehicleIndexGuard, trait(&Traits::indexGuard));
    answer(native::pedKindQuery, [](Arguments a) {
        const Traits* t = traitsOf(a.intAt(0));
        // Any number other than horsePedKind would do for the rest.
        return sim::intAnswer(t != nullptr && t->horseKind ? horsePedKind : 0x1234);
    });
    answer(native::horseModelTest,
           [](Arguments a) { return truth(static_cast<uint32_t>(a.intAt(0)) == horseModelPassing); });
    answer(native::vehicleModelExcluded,
           [](Arguments a) { return truth(static_cast<uint32_t>(a.intAt(0)) == excludedVehicleModel); });
    answer(native::vehiclePedQuery, [](Arguments a) {
        const Traits* t = traitsOf(a.intAt(0));
        return sim::intAnswer(t != nullptr ? t->driver : 0);
    });
    // This and the next answer give two of the wagon fence's three conditions. The third, the
    // player's marker, is answered by the marker query above.
    answer(native::namedAssetTest, [](Arguments) { return truth(episodes.wagonLeft > 0); });
    answer(native::playerVehicleQuery,
           [](Arguments) { return sim::intAnswer(episodes.wagonLeft > 0 ? episodes.wagon : 0); });

    // Natives that write through the addresses they get, with anything at all.
    answer(native::vehicleQuery, [](Arguments a) {
        // Zero half of the time, because zero by itself makes a vehicle eligible. Otherwise the
        // lowest bit is forced on, so the value cannot come out as zero by accident.
        int32_t second = chance(0.5) ? 0 : static_cast<int32_t>(next() | 1);
        *a.pointerAt<int32_t>(1) = static_cast<int32_t>(next());
        *a.pointerAt<int32_t>(2) = second;
        // Recorded in the order of the calls, which checkFrame() matches with the order of the
        // listed vehicles.
        if (vehicleQueries < vehicleCount) secondWritten[vehicleQueries++] = second;
        return Answer{};
    });
    answer(native::playerHorseQuery, [](Arguments a) {
        // 85% of the calls name the player's horse, 5% write junk and 10% leave the place alone,
        // so the tracker meets whatever was there before.
        double what = unit();
        if (what < 0.85) {
            *a.pointerAt<int32_t>(1) = playersHorse;
        } else if (what < 0.9) {
            const int32_t junk[] = {0, -1, INT32_MIN, firstHandle + below(entityCount)};
            *a.pointerAt<int32_t>(1) = junk[below(4)];
        } // else it writes nothing
        // Read back from the place and not from the draw, so a call that wrote nothing records the
        // value left over from earlier, which is what the tracker compares with.
        if (horseQueries < pedCount) playersHorseWritten[horseQueries++] = *a.pointerAt<int32_t>(1);
        return Answer{};
    });
}

// ---- the checks after each frame ----

void checkFrame(size_t linesBefore) {
    // Whatever a tracker's next pass should have released, with the guard query at zero.
    if (seen.guard == 0) {
        for (int script = objectScript; script <= horseScript; ++script) {
            // A tracker that did not enumerate in this frame listed nothing, so nothing is due
            // from it.
            if (enumeratedIn[script] != seen.frame) continue;
            for (int i = firstOf(script); i < endOf(script); ++i) {
                const sim::Entity& entity = entityAt(i);
                const Traits& t = traits[i];
                // Only what was held as the frame began is demanded. An entity held during the
                // frame is not due for release here, though onRelease() still judges a release of
                // it.
                if (!heldAtStart[i] || !entity.listed || entity.excluded != 0) continue;
                if (script == objectScript && objectSkipped(entity, t)) continue;
                if (script == horseScript && !t.horseKind) continue;
                if (!beyondReleaseDistance(script, entity, t)) continue;
                ++counts.releasesDue;
                // Kept per entity and not per script, so where the corpse and horse trackers both
                // owe a release of the same ped, one release settles it for both.
                if (releasedIn[i] != seen.frame)
                    violation(
                        "%s kept %d, held and %.1f away, beyond its release distance (ranges %d and %d)",
                        scriptNames[script], entity.handle, static_cast<double>(playerDistance(entity)),
                        seen.town, seen.wilderness);
            }
        }
    }

    // Whatever a tracker's pass should have held, with every gate open.
    bool gatesOpen = seen.ready && (seen.healthy || !sharedState.governorEnabled) && seen.guard == 0;
    for (int script = objectScript; gatesOpen && script <= horseScript; ++script) {
        if (enumeratedIn[script] != seen.frame) continue;
        int32_t range = script == horseScript ? sharedState.horseAddRange : sharedState.addRange;
        int listed = 0;
        for (int i = firstOf(script); i < endOf(script); ++i) {
            const sim::Entity& entity = entityAt(i);
            if (!entity.listed) continue;
            // Counted for every listed entity, before any test can skip it, to stay level with the
            // recorded calls. If vehicles 120 and 122 are listed and 121 is not, 122 has position
            // 1 and is judged by secondWritten[1].
            int position = listed++;
            // Not held as the tracker found it: the corpse tracker's holds come before the horse tracker.
            if (heldAtStart[i] || (script == horseScript && heldIn[i] == seen.frame)) continue;
            if (!(playerDistance(entity) <= static_cast<float>(range))) continue;
            int32_t second = script == vehicleScript ? secondWritten[position] : 0;
            EntityHandle playersHorseNow = script == horseScript ? playersHorseWritten[position] : 0;
            if (!eligibleForHold(script, entity, traits[i], second, playersHorseNow)) continue;
            ++counts.holdsDue;
            if (heldIn[i] != seen.frame)
                violation("%s did not hold %d, %.1f away", scriptNames[script], entity.handle,
                          static_cast<double>(playerDistance(entity)));
        }
    }

    // Both live ranges between the floor (or a ceiling below it) and their ceilings.
    auto inBounds = [](int32_t range, int32_t ceiling) {
        // With a ceiling of 250 the floor drops to 250 as well, so 250 is the one value allowed.
        // With a ceiling of 420 the range may lie anywhere from 300 to 420.
        return range >= std::min(300, ceiling) && range <= ceiling;
    };
    // Read from the live state and not from seen, so it is the governor's work in this frame that
    // is checked.
    if (!inBounds(sharedState.townDeletionRange, sharedState.townDeletionCeiling) ||
        !inBounds(sharedState.wildernessDeletionRange, sharedState.wildernessDeletionCeiling))
        violation("live ranges %d and %d outside their bounds", sharedState.townDeletionRange,
                  sharedState.wildernessDeletionRange);

    // One FPS line for each pass of the governor that reads the calendar a second or more past the
    // last line, with the passes it counted since.
    const std::vector<std::string>& lines = sim::outputLines();
    // All three are needed: a governor pass in this frame, a readable calendar, and at least a
    // whole second since the last line. After a long unreadable stretch one line is still all that
    // is due.
    bool due = governorPassIn == seen.frame && seen.calendar != -1 &&
               static_cast<double>(seen.calendar) - static_cast<double>(stamp) >= 1.0;
    size_t added = lines.size() - linesBefore;
    if (added != (due ? 1u : 0u)) violation("%zu FPS lines where %d were due", added, due ? 1 : 0);
    if (added == 1) {
        ++counts.lines;
        std::string expected = "FPS: " + std::to_string(governorPassesSinceLine) + "\n";
        if (lines.back() != expected)
            violation("the line \"%.20s\" where \"FPS: %d\" was due", lines.back().c_str(),
                      governorPassesSinceLine);
        // Moved only when a line has appeared, and to the second the governor was shown, so the
        // next one is reckoned from there.
        stamp = seen.calendar;
        governorPassesSinceLine = 0;
    }
}

// ---- settings and memory ----

void loadSettings() {
    // Ranges from the seed: a town ceiling below, at or above the floor of 300.
    const int32_t towns[] = {250, 300, 420, 520};
    int32_t town = towns[below(4)];
    // A third of the seeds make both ceilings equal, the case in which being in town makes no
    // difference to the ceiling.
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
    // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char directory[] = "/tmp/tarrow-soak-XXXXXX";
    if (mkdtemp(directory) == nullptr) die("cannot make a directory for the settings");
    std::string path = std::string(directory) + "/KelmTarrow.ini";
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) die("cannot write the settings");
    fputs(text, file);
    fclose(file);
    char previous[4096];
    // The settings are loaded through settingsPath, so the soak enters the directory for the load
    // and must return before it can remove it.
    if (getcwd(previous, sizeof previous) == nullptr || chdir(directory) != 0)
        die("cannot enter the settings directory");
    // The sim has its calendar before the load, as main takes the stamp that the load leaves
    // behind as the start for the first FPS line.
    sim::setCalendarSeconds(episodes.calendar);
    loadSharedState(settingsPath);
    if (chdir(previous) != 0) die("cannot leave the settings directory");
    // The file goes first, because rmdir() removes only an empty directory. The path is absolute,
    // so it still works after the return.
    unlink(path.c_str());
    rmdir(directory);
}

double residentMiB() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    // The second field is the resident size in pages, hence the multiplication by the page size
    // below.
    if (statm == nullptr || fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        die("cannot read /proc/self/statm");
    fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true; // its shadow and quarantine say nothing about our memory
#else
constexpr bool underSanitizer = false;
#endif

} // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    // Line buffering, so each report appears as it is written even when the output goes to a file
    // or a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    sim::reset();
    sim::setRecording(false);
    // Comes before loadSettings(), which draws its ranges from the state seeded here.
    setUpWorld(options.seed);
    loadSettings();
    stamp = sharedState.secondStamp;
    // The answers must be in place before the first frame, in which the scripts make their first
    // calls and are learned.
    answerTheNatives();
    printf("soak: seed %llu: %ld frames (at most %g minutes); add ranges %d and %d, deletion ceilings %d "
           "and %d\n",
           static_cast<unsigned long long>(options.seed), options.frames, options.minutes,
           sharedState.addRange, sharedState.horseAddRange, sharedState.townDeletionCeiling,
           sharedState.wildernessDeletionCeiling);

    ModuleHandle module = reinterpret_cast<ModuleHandle>(0x180000000ull);
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    // Frame numbers start at 0, so these need a value that no frame has.
    std::fill(std::begin(releasedIn), std::end(releasedIn), -1);
    std::fill(std::begin(heldIn), std::end(heldIn), -1);
    std::fill(std::begin(enumeratedIn), std::end(enumeratedIn), -1);

    auto began = std::chrono::steady_clock::now();
    auto elapsedSeconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    // Half of a short run, but no more than 5000 frames. Memory is compared from there on, so what
    // the first frames allocate is not taken for growth.
    const long warmUp = std::min(options.frames / 2, 5000L);
    double memoryAtWarmUp = 0;
    int64_t firstCalendar = episodes.calendar;
    long frame = 0;
    for (; frame < options.frames; ++frame) {
        // The order in this loop matters: the world changes, the oracle notes what the scripts are
        // about to be shown, the scripts run, and then the frame is checked against those notes.
        changeTheWorld();
        seen = Seen{frame,
                    sharedState.worldReady,
                    sharedState.frameRateHealthy,
                    sharedState.townDeletionRange,
                    sharedState.wildernessDeletionRange,
                    sim::world().guard,
                    sim::calendarNow()};
        counts.framesNotReady += !seen.ready;
        counts.framesGateClosed += sharedState.governorEnabled && !seen.healthy;
        counts.framesGuarded += seen.guard != 0;
        counts.framesUnreadable += seen.calendar == -1;
        counts.framesLoading += sim::world().loading != 0;
        for (int i = 0; i < entityCount; ++i)
            heldAtStart[i] = entityAt(i).held;
        size_t linesBefore = sim::outputLines().size();

        sim::runFrame();

        if (frame == 0) {
            // From here on a coroutine the soak has not met ends the run, in place of being taken
            // for the next script.
            learningScripts = false;
            if (knownScripts != scriptCount) die("not every script ran in the first frame");
        }
        checkFrame(linesBefore);
        if (frame + 1 == warmUp) memoryAtWarmUp = residentMiB();
        // The mask lets the clock be read on frame 0 and each 1024th after it, not on every frame.
        if ((frame & 1023) == 0 && elapsedSeconds() > options.minutes * 60) {
            printf("soak: the time limit of %g minutes ran out after %ld of %ld frames\n", options.minutes,
                   frame + 1, options.frames);
            // The break skips the loop's own increment, so the frame just finished is counted
            // here.
            ++frame;
            break;
        }
    }
    double seconds = elapsedSeconds();
    // Measured before the unload, so memory the plugin gives back on leaving cannot hide growth
    // during the run.
    double memoryAtEnd = residentMiB();

    DllMain(module, DLL_PROCESS_DETACH, nullptr);
    // Set after the detach and before the extra frames, so a player-character query in any of
    // those three is a violation.
    unloaded = true;
    sim::runFrames(3);
    if (sim::unknownNativeCalls() != 0)
        violation("%d calls of natives the plugin does not declare", sim::unknownNativeCalls());

    // The sim keeps every output line: allow for them, and for what the allocator keeps besides.
    double linesMiB =
        static_cast<double>(sim::outputLines().capacity() * sizeof(std::string)) / (1024.0 * 1024.0);
    // If the list has room for 262144 strings of 32 bytes, that is 8 MiB, and growth of up to 18
    // MiB is allowed.
    double allowedMiB = 2 * linesMiB + 2;
    bool memoryFlat = memoryAtEnd - memoryAtWarmUp <= allowedMiB;
    if (!underSanitizer && !memoryFlat)
        violation("resident memory grew from %.1f to %.1f MiB", memoryAtWarmUp, memoryAtEnd);

    // Game time is read as unsigned, so a run past 2147483647 milliseconds does not print as
    // negative. There are 3.6 million milliseconds in an hour.
    printf("soak: %ld frames in %.1f s: %.1f hours of game time, %lld calendar seconds\n", frame, seconds,
           static_cast<double>(static_cast<uint32_t>(sim::gameTime())) / 3.6e6,
           static_cast<long long>(episodes.calendar - firstCalendar));
    printf("soak: %ld tracker passes (%ld enumerating), %ld governor passes, %ld FPS lines, each due and "
           "with its count\n",
           counts.trackerPasses, counts.enumeratingPasses, counts.governorPasses, counts.lines);
    printf(
        "soak: %ld holds and %ld releases judged; %ld holds and %ld releases due, all made; %ld wagon-fence "
        "and %ld player's-horse releases; %ld slots rewritten with junk\n",
        counts.holds, counts.releases, counts.holdsDue, counts.releasesDue, counts.wagonReleases,
        counts.playersHorseReleases, counts.junkWritten);
    printf(
        "soak: frames with the world not ready %ld, the frame-rate gate closed %ld, the guard nonzero %ld, "
        "time unreadable %ld, loading %ld\n",
        counts.framesNotReady, counts.framesGateClosed, counts.framesGuarded, counts.framesUnreadable,
        counts.framesLoading);
    printf(
        "soak: resident memory %.1f MiB after %ld frames, %.1f MiB at the end (allowed growth %.1f MiB%s)\n",
        memoryAtWarmUp, warmUp, memoryAtEnd, allowedMiB,
        underSanitizer ? ", not judged under the sanitizer" : "");
    if (violations > 0) {
        printf("soak: FAILED: %ld violations\n", violations);
        return 1;
    }
    printf("soak: passed\n");
    return 0;
}
