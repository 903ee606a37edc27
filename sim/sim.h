// The stand-in script host: what the plugin links against where the game would be.
//
// It implements the host's eleven functions (script_host.h) and the platform seams (platform.h)
// over a simulated world:
//   - scripts registered by the plugin (or started by a test) run as cooperative threads, one
//     stack each; scriptWait(0) resumes at the next frame, scriptWait(ms) once the game clock has
//     advanced by ms;
//   - every call the plugin makes (registration, waits, enumerations, natives with their argument
//     slots and the result slots answered) is recorded, with the script that made it;
//   - natives answer from the world by their role (positions, held flags, towns, models, ...);
//     a test can replace the answer of any hash, for every entity or for one;
//   - an unknown hash is recorded and answered with zeros (unknownNativeCalls() counts them).
//
// The world can also move on its own over time, each part opt-in: a player who follows a timed path
// with a horse, loading and guard phases, and a history of holds, releases and clearings. The
// scenario player (player/) drives it.
//
// The game's cleanup, the one rule by which the world removes entities: after every frame, an
// entity that nobody holds and that lies farther than cleanupDistance from the player's position
// is cleared away (removed from the world and listed by clearedEntities()) once it has been so at
// the end of every frame for cleanupMs of game time. Coming back within cleanupDistance, or being
// held, at the end of any frame starts the count afresh. The player's character is never cleared.
// Off while cleanupDistance <= 0 (the default).
//
// Every test starts from reset(), which clears the world, the record, the scripts and the clocks.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "host/native_call.h"
#include "host/script_host.h"

namespace sim {

// ---- the world ----

// The game's entity pools: which one an entity is in says which enumerator lists it
// (worldGetAllObjects, worldGetAllPeds, worldGetAllPickups, worldGetAllVehicles).
enum class Pool { Object, Ped, Pickup, Vehicle };
constexpr int poolCount = 4;

struct Entity {
    EntityHandle handle = 0;
    Pool kind = Pool::Object;
    Vector3 position{0, 0, 0};
    bool held = false;         // held by a script (heldQuery); holdCall sets it, a release clears it
    uint32_t model = 0;        // modelQuery
    bool corpse = false;       // corpseTest
    uint64_t excluded = 0;     // exclusionQuery's 64-bit answer
    bool listed = true;        // listed by its enumerator
    int32_t releaseWrites = 0; // what a release leaves in the slot, when World::releaseRewritesSlot
    // Answers to the horse natives, neutral by default.
    int32_t pedKind = 0;       // pedKindQuery: game::horsePedKind for a horse
    bool horseFree = false;    // horseFreeTest (ped, -1)
    bool horseBlocked = false; // horseBlockTest
    // Answers to the object tracker's six filters, in its order of asking; neutral by default.
    int32_t filterFirst = 0, filterSecond = 0, passFirst = 0, passSecond = 0, passThird = 0, skipLast = 0;
    // Answers to the vehicle natives, neutral by default.
    int32_t marker = 0;      // markerQuery: game::wagonMarker for a vehicle never held
    bool term = false;       // vehicleTermTest (v, -1)
    bool indexGuard = false; // vehicleIndexGuard
    EntityHandle driver = 0; // vehiclePedQuery
    // vehicleQuery (v, &first, &second) writes these through its two addresses, when it writes at all.
    bool writesVehicleQuery = false;
    int32_t vehicleQueryValues[2] = {0, 0};
};

struct Town {
    float x, y, radius; // a town is a circle on the ground plane
};

// A point of the player's path on the ground: where the player is at that time of the game.
struct Waypoint {
    double time; // seconds of game time
    float x, y;
};

// Where the player is at a time on the path: straight lines between waypoints, standing still
// before the first and after the last; at the origin on an empty path.
Vector3 pathPosition(const std::vector<Waypoint>& path, double seconds);

// While the game time t is in [fromMs, toMs), the queries it names answer nonzero.
struct Phase {
    int32_t fromMs, toMs;
    bool loading = false, guard = false, readiness = false;
};

struct World {
    EntityHandle playerCharacter = 1; // a ped; listed by worldGetAllPeds only if added as an entity
    int32_t playerId = 7;
    Vector3 playerPosition{0, 0, 0};
    int32_t guard = 0;     // guardQuery
    int32_t readiness = 0; // readinessTest
    int32_t loading = 0;   // loadingTest
    bool releaseRewritesSlot = false;
    std::vector<Entity> entities;
    std::vector<Town> towns;
    // The game's cleanup: an entity nobody holds is cleared away once the player has been farther
    // than cleanupDistance from it for cleanupMs of game time. Off while cleanupDistance <= 0.
    float cleanupDistance = 0;
    int32_t cleanupMs = 0;

    // horseModelTest answers nonzero for these models, zero for any other; reset() lists the
    // builder's horse model (things.h).
    std::vector<uint32_t> horseModels;
    // vehicleModelExcluded answers nonzero for these models, zero for any other.
    std::vector<uint32_t> excludedVehicleModels;
    // The player's horse: playerHorseQuery writes it through its address while it is not 0, and
    // after every frame in which the player went on along the path it stands where the player does.
    EntityHandle playerHorse = 0;
    // While path is not empty, after every frame (before the cleanup) the player stands where the
    // path puts it at the new game time.
    std::vector<Waypoint> path;
    // While phases is not empty, before every frame loading, guard and readiness are each 1 while
    // a phase that names it holds the game time, else 0.
    std::vector<Phase> phases;
    // Keep history(): every hold, release and clearing, with the player's distance at the time.
    bool keepHistory = false;
};

// The world the natives answer from. Tests change it freely between frames.
World& world();
// The world's primitive: a bare entity that answers nothing. Things are made with things.h; this is
// for the world's own tests and for a handle that names nothing in the game.
Entity& addEntity(Pool kind, EntityHandle handle, Vector3 position);
Entity* findEntity(EntityHandle handle); // nullptr when nothing has that handle
// Entities cleared away by the game's cleanup, in the order it cleared them.
const std::vector<Entity>& clearedEntities();

// What happened to entities, while World::keepHistory. A hold or release is listed when it changes
// the held flag; a clearing is the game's cleanup.
enum class ChangeKind { Held, Released, Cleared };
struct Change {
    ChangeKind kind;
    EntityHandle handle;
    Pool entityKind;
    int32_t gameTime;
    float distance;  // from the player's position, then
    uint64_t native; // the hold or release native; 0 for a clearing
    int script;      // the script that called it, -1 outside any (and for a clearing)
};
const std::vector<Change>& history();

// The messages the game was handed to show while loading (loadingNoticeText), in order.
struct Notice {
    int32_t gameTime;
    std::string text;
};
const std::vector<Notice>& loadingNotices();

// The one distance and the one town test of the world: distanceQuery and townTest answer with them.
float distance(Vector3 a, Vector3 b);
bool inTown(Vector3 at);

// The hash the game gives a model name: Jenkins' one-at-a-time over the lower-cased name.
uint32_t modelNameHash(const char* name);

// ---- answers ----

struct Answer {
    uint64_t slots[4] = {0, 0, 0, 0};
};
Answer intAnswer(int32_t value); // low 32 bits of slot 0
Answer word64Answer(uint64_t value);
Answer floatAnswer(float value);
Answer vectorAnswer(Vector3 value);

// The arguments a native was called with, as pushed.
struct NativeArguments {
    const uint64_t* slots;
    int count;
    int32_t intAt(int index) const { return static_cast<int32_t>(static_cast<uint32_t>(slots[index])); }
    float floatAt(int index) const { return readFloatSlot(slots[index]); }
    template <typename T> T* pointerAt(int index) const {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed an address into this slot
        return reinterpret_cast<T*>(slots[index]);
    }
};
using NativeHandler = std::function<Answer(const NativeArguments&)>;

// Replaces the world's answer for hash: for every call, or only for calls whose first argument
// (low 32 bits) is entity. A handler for one entity wins over one for every call; both win over
// the world. Cleared by reset().
void answer(uint64_t hash, Answer value);
void answer(uint64_t hash, NativeHandler handler);
void answerFor(uint64_t hash, EntityHandle entity, Answer value);
void answerFor(uint64_t hash, EntityHandle entity, NativeHandler handler);

// Makes an enumerator return count whatever the world lists (writing min(count, capacity) handles
// from the listed ones, padded with 0). Cleared by reset().
void overrideCount(Pool kind, int count);

// ---- the record ----

enum class EventKind { Register, RegisterAdditional, Unregister, Wait, Enumerate, Native, Output };

struct Event {
    EventKind kind;
    int script = -1;                 // index of the script that made it (in scripts()), -1 outside any
    uint64_t hash = 0;               // Native
    std::vector<uint64_t> arguments; // Native: the pushed slots
    Answer result;                   // Native: the slots answered
    uint32_t milliseconds = 0;       // Wait
    Pool enumerated = Pool::Object;  // Enumerate
    int capacity = 0;                // Enumerate
    int count = 0;                   // Enumerate: what was returned; Register*: the new script's index
    const int* handles = nullptr;    // Enumerate: the array the plugin passed
    std::string text;                // Output
    int32_t gameTime = 0;            // the game clock when it happened
};

const std::vector<Event>& record();
void clearRecord();
// Recording on (the default, and after reset()) or off: off, no event is kept, for benchmarks.
void setRecording(bool on);
// Calls of hashes not in natives.h that no handler answered, since reset() (clearRecord() keeps it).
int unknownNativeCalls();
// Readable one-line form of an event, for test failures: "heldQuery(0x2A)", "wait(0)", ...
std::string describe(const Event& event);
std::string nativeName(uint64_t hash); // the role name from natives.h, or the hash in hex

// ---- scripts and frames ----

struct Script {
    ScriptFunction function;
    ModuleHandle module;
    bool main;
    bool finished;  // returned
    bool withdrawn; // unregistered
};

const std::vector<Script>& scripts();
// The index in scripts() of the script running now; -1 outside any.
int currentScript();

// What a script has done so far; kept whether or not recording is on.
struct ScriptActivity {
    int enumerations[poolCount] = {}; // by Pool
    int32_t firstEnumerationAt = 0;       // game time, when enumerations are not all 0
    int64_t nativeCalls = 0;
    int waits = 0;
    bool waiting = false;    // suspended in scriptWait
    uint32_t waitingFor = 0; // the milliseconds of that wait
};
ScriptActivity scriptActivity(int script);
// Whether the script has called the native of this hash (one of natives.h).
bool scriptCalled(int script, uint64_t hash);
// scriptUnregister calls since reset().
int unregisterCalls();
// Starts a script as the plugin's registration would (as an additional thread, module nullptr).
void startScript(ScriptFunction function);
// Runs one frame: every live script whose wait is over runs until its next scriptWait or return,
// in registration order; then the game clock advances by frameMilliseconds() and the cleanup runs.
void runFrame();
void runFrames(int count);
int frameCount();
int32_t gameTime();
void setGameTime(int32_t milliseconds);
void setFrameMilliseconds(int32_t milliseconds); // default 16
int32_t frameMilliseconds();

// ---- platform seams ----

// The calendar clock that calendarSeconds() reads (time(nullptr) in the shipped build), and where
// reset() sets it.
constexpr int64_t calendarStart = 1000000;
void setCalendarSeconds(int64_t seconds);
int64_t calendarNow();
// Advances the calendar clock by one second every `framesPerSecond` frames (0: never, the default).
void setCalendarFramesPerSecond(int framesPerSecond);
// What the plugin wrote to standard output, in order.
const std::vector<std::string>& outputLines();
// The record file that openRecordFile and appendRecordFile write (KelmTarrow.log in the shipped
// build), and how the folder and the disk behave. reset() puts it back as here.
struct RecordFile {
    bool opens = true; // false: the folder takes no file, or another program holds it
    int64_t room = -1; // the bytes the disk still takes; below 0, no end
    bool open = false; // opened by this load
    int openings = 0;  // calls of openRecordFile
    int appends = 0;   // calls of appendRecordFile
    std::string text, previous;
};
RecordFile& recordFile();

// Clears everything: world, answers, record, scripts, clocks (game time 0, frame 16 ms, calendar
// calendarStart), output. Does not reload the plugin's settings.
void reset();

} // namespace sim
