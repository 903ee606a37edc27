// The scenes and their player. A scene is a world (towns, things, the game's cleanup), a walk for
// the player, a frame rate over time and phases of loading and guard; the player runs it frame by
// frame and reads what happened back from the world alone.
#include "scene.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/natives.h"
#include "sim.h"

namespace sim {
namespace {

// ---- what a scene is made of ----

enum class Sort { Weapon, Corpse, Object, Sign, Wagon, Horse, Person, PlayersHorse, Count };
// Count has to stay the last enumerator, since the two name tables below take their size from it.
constexpr int sortCount = static_cast<int>(Sort::Count);
// Indexed by the value of Sort, so the order must follow the enum. These keys go into the machine
// report; the titles below go into the table for people.
const char* const sortKeys[sortCount] = {"weapon", "corpse", "object", "sign",
                                         "wagon",  "horse",  "person", "players-horse"};
const char* const sortTitles[sortCount] = {"dropped weapons", "corpses", "loose objects", "signs",
                                           "wagons",          "horses",  "people",        "player's horse"};

constexpr uint32_t horsePedKind = 0x9BA3F8C6;
// One name serves makeHorse, defaultModel and the world's list of horse models, so the horses
// placed here match the entry in that list.
const char horseModelName[] = "a_c_horse_morgan_bay";

// A corpse and a living person share a model on purpose of the lookup: what tells them apart is
// the corpse flag that placeThing sets.
const char* defaultModel(Sort sort) {
    switch (sort) {
    case Sort::Weapon:
        return "w_repeater_carbine01";
    case Sort::Corpse:
    case Sort::Person:
        return "a_m_m_valfarmer_01";
    case Sort::Object:
        return "p_crate03x";
    case Sort::Sign:
        return "p_sign01x";
    case Sort::Wagon:
        return "wagon02x";
    case Sort::Horse:
    case Sort::PlayersHorse:
    case Sort::Count:
        break;
    }
    return horseModelName;
}

// Corpses, horses and people all fall to the default and become peds. Weapons must stay pickups,
// because the range probes detect a weapon sweep by counting pickup enumerations.
Kind kindOf(Sort sort) {
    switch (sort) {
    case Sort::Weapon:
        return Kind::Pickup;
    case Sort::Object:
    case Sort::Sign:
        return Kind::Object;
    case Sort::Wagon:
        return Kind::Vehicle;
    default:
        return Kind::Ped;
    }
}

// Position in Scene::things is a thing's identity: its handle is firstThing plus its index, and
// Run::things uses the same index. The z coordinate is taken as 0.
struct Thing {
    Sort sort;
    float x, y;
    const char* place;           // where it lies, for the report: "town", "road", "camp", ...
    const char* model = nullptr; // nullptr: the sort's own
};

// Entries must be in rising order of fromMs, because frameRateAt lets the last one that has begun
// win and printFrameRates ends each span where the next begins.
struct FrameRate {
    int32_t fromMs;
    double fps;
};

// A span of game time whose enumerations the report counts.
struct Window {
    const char* name;
    int32_t fromMs, toMs;
};

// Whole distances from..to along a direction from the player: one pickup at each.
struct Ladder {
    // The direction must have length 1, or the rung number would no longer be the distance from
    // the player. A zone direction is given as, say, (0, -1) for negative y.
    float dx = 0, dy = 0; // unit direction
    int from = 1, to = 0; // empty unless from <= to
};

// Plain data, built anew by a maker function for each use. A field left at its default switches
// its feature off: no player's horse, no probes, no unload before the end, everything present from
// the first frame.
struct Scene {
    const char* name;
    const char* title;
    std::vector<Town> towns;
    // Parallel to towns: the human report reads both with the same index, so each town needs a
    // name here.
    std::vector<const char*> townNames;
    Vector3 start{0, 0, 0};
    std::vector<Waypoint> path;
    float speed = 0;
    std::vector<FrameRate> frameRates; // from the game time of each, until the next
    std::vector<Phase> phases;
    std::vector<Window> windows;
    int32_t durationMs = 0;
    float cleanupDistance = 0;
    int32_t cleanupMs = 0;
    float streamIn = 0; // a thing appears once the player first comes this near; 0: at the start
    std::vector<Thing> things;
    bool playersHorse = false;
    bool playersHorseHeldAtStart = false;
    // Range probes: at these game times, held pickups along both ladders.
    std::vector<int32_t> probesAt;
    Ladder townLadder;
    Ladder wildLadder;
    // Add-range probes from the start: unheld pickups and free horses at every whole distance.
    Ladder pickupAddLadder;
    Ladder horseAddLadder;
    int32_t unloadAtMs = -1; // -1: at the end
};

// The one scene here with a moving player and a cleanup distance, so it shows things being held,
// released and cleared at measurable distances.
Scene demoScene() {
    Scene s;
    s.name = "demo";
    s.title = "a ride out of Valentine to a camp in the wilderness, on to a ridge and back";
    s.towns = {{0, 0, 200}, {0, -380, 140}};
    s.townNames = {"Valentine", "Emerald Ranch"};
    s.path = {{{0, 0, 0}, 2500}, {{700, 0, 0}, 1500}, {{1400, 0, 0}, 0}, {{0, 0, 0}, 0}};
    s.speed = 400;
    s.frameRates = {{0, 60}, {11000, 20}};
    s.durationMs = 17000;
    s.cleanupDistance = 80;
    s.cleanupMs = 250;
    s.streamIn = 150;
    s.things = {
        // Valentine's main street, around the player's first stop
        {Sort::Weapon, 20, 10, "town"},
        {Sort::Weapon, -15, 25, "town"},
        {Sort::Corpse, 30, -20, "town"},
        {Sort::Object, -25, -30, "town"},
        {Sort::Object, 10, 40, "town"},
        {Sort::Sign, 45, 5, "town", "p_sign01x"},
        {Sort::Sign, -40, 10, "town", "p_chalksign01x"},
        {Sort::Wagon, -10, -45, "town"},
        {Sort::Horse, 25, 20, "town"}, // at the hitching rail
        {Sort::Person, -20, 0, "town"},
        // the road east
        {Sort::Weapon, 350, 15, "road"},
        {Sort::Corpse, 500, -10, "road"},
        // the camp, the second stop
        {Sort::Weapon, 720, 15, "camp"},
        {Sort::Corpse, 690, -25, "camp"},
        {Sort::Object, 710, 30, "camp"},
        {Sort::Sign, 740, -20, "camp", "p_gre_p_01_signpost_01x"},
        {Sort::Wagon, 680, 35, "camp"},
        {Sort::Horse, 705, -12, "camp"},
        {Sort::Horse, 725, 10, "camp"},
        {Sort::Person, 695, 20, "camp"},
        // the ridge, where the player turns back
        {Sort::Weapon, 1390, -10, "ridge"},
        {Sort::Sign, 1410, 20, "ridge", "p_roa_rd_sign_1"},
    };
    s.playersHorse = true;
    s.playersHorseHeldAtStart = true; // the game holds its own
    // Both probes fall in the 20 fps stretch that starts at 11000 ms; the second comes 100 ms
    // before the scene ends, so it still gets a frame.
    s.probesAt = {11100, 16900};
    // Seen from (0, 0), these probes lie at y -250 to -350. The second town's circle, centred on y
    // -380 with radius 140, begins at y -240, so the whole ladder is inside it. The other ladder
    // runs the opposite way, starting 50 units outside the first town's radius of 200.
    s.townLadder = {0, -1, 250, 350}; // into Emerald Ranch
    s.wildLadder = {0, 1, 250, 650};
    return s;
}

// No path and no speed are set, so distances are measured from the start position. The cleanup
// distance stays 0.
Scene probeScene() {
    Scene s;
    s.name = "probe";
    s.title = "the player stands in the wilderness; the settings are read back from what is held";
    s.towns = {{0, -300, 170}};
    s.townNames = {"a town south of the player"};
    s.frameRates = {{0, 60}};
    s.durationMs = 4500;
    // Pickups go out along positive x and horses along negative x, which keeps the two sets of add
    // probes apart from each other and from the range ladders along y.
    s.pickupAddLadder = {1, 0, 1, 100};
    s.horseAddLadder = {-1, 0, 1, 60};
    s.probesAt = {4000};
    // Something for each tracker to look at.
    s.things = {
        {Sort::Wagon, 30, 40, "near"}, {Sort::Object, -30, 40, "near"}, {Sort::Corpse, 20, 45, "near"}};
    // The town's circle spans y -130 to -470, so rungs at 150 to 450 are all inside it, with 20
    // units to spare at each end.
    s.townLadder = {0, -1, 150, 450};
    s.wildLadder = {0, 1, 150, 750};
    return s;
}

Scene loadingScene() {
    Scene s;
    s.name = "loading";
    s.title = "the game loads for 3 s, then the guard query is up for 3 s without readiness";
    s.frameRates = {{0, 60}};
    s.durationMs = 20000;
    // These boundaries are repeated in the windows below, which must move with them; otherwise the
    // enumeration counts would mix frames from two phases.
    s.phases = {{0, 3000, 1, 0, 0}, {12000, 15000, 0, 1, 0}};
    s.windows = {
        {"loading", 0, 3000}, {"loaded", 3000, 12000}, {"guard", 12000, 15000}, {"ready", 15000, 20000}};
    s.things = {{Sort::Weapon, 10, 0, "near"},
                {Sort::Corpse, 0, 10, "near"},
                {Sort::Object, -10, 0, "near"},
                {Sort::Wagon, 0, -10, "near"},
                {Sort::Horse, 20, 5, "near"}};
    return s;
}

// The phase runs to 1000000 ms, far past the end, so the game never becomes ready again in this
// scene. The 13 s duration matters too: a 10000 ms wait begun before the unload at 1000 ms would
// run out by 11000 ms, inside the scene.
Scene sleepScene() {
    Scene s;
    s.name = "sleep";
    s.title = "from 0.5 s the game loads and pauses; at 1 s, with every script asleep, the plugin unloads";
    s.frameRates = {{0, 60}};
    s.durationMs = 13000;
    s.phases = {{500, 1000000, 1, 1, 1}};
    s.things = {{Sort::Weapon, 10, 0, "near"}, {Sort::Corpse, 0, 10, "near"}, {Sort::Wagon, 0, -10, "near"}};
    s.unloadAtMs = 1000;
    return s;
}

// With nothing placed, the human report leaves out its table. The frame count can be checked by
// hand: 210 frames in the first half and 70 in the second make 280.
Scene fpsScene() {
    Scene s;
    s.name = "fps";
    s.title = "3.5 s at 60 frames per second, then 3.5 s at 20";
    s.frameRates = {{0, 60}, {3500, 20}};
    s.durationMs = 7000;
    return s;
}

struct SceneEntry {
    const char* name;
    Scene (*make)();
};
// playScene looks up the name given here, while listScenes prints the one the maker stored in the
// scene, so the two must agree.
const SceneEntry sceneList[] = {
    {"demo", demoScene},   {"probe", probeScene}, {"loading", loadingScene},
    {"sleep", sleepScene}, {"fps", fpsScene},
};

// ---- handles ----

constexpr EntityHandle playersHorseHandle = 99;
// The handle ranges do not overlap, so a handle alone says what an entity is. The pass over the
// history relies on this: 100 up to 199999 is a thing, and subtracting firstThing gives its index.
constexpr EntityHandle firstThing = 100;
constexpr EntityHandle firstAddProbe = 200000; // pickups, then horses
// Town probes count up from here and wilderness probes from 100000 higher, so one removal over
// 200000 handles takes both ladders.
constexpr EntityHandle firstRangeProbe = 300000;

// ---- what a run found ----

struct ThingRun {
    // A thing's fate over one run. Times and distances of -1 mean that it never happened. The
    // frame loop fills in the appearance and the nearest and farthest distances; the rest comes
    // from the world's history and its final state.
    bool appeared = false;
    int32_t appearedAt = -1;
    float minDistance = INFINITY; // from the player at the start of a frame
    float maxHeldDistance = -1;   // the same, over the frames it began held
    // Decided by where the thing was placed, not by where it or the player is later.
    bool inTown = false;
    int holds = 0, releases = 0;
    // Time and distance of the first hold, whereas the release fields below keep the last release.
    // A thing held, released and held again therefore shows its first hold beside a later release.
    int32_t heldAt = -1;
    float heldDistance = -1;
    int32_t releasedAt = -1;
    float releasedDistance = -1;
    uint64_t releasedBy = 0;
    bool cleared = false;
    int32_t clearedAt = -1;
    float clearedDistance = -1;
    bool heldAtEnd = false;
    bool inWorldAtEnd = false;
};

// gameTime is the start of the frame in which the line was picked up, not the clock after that
// frame.
struct OutputLine {
    double realSeconds; // since the plugin was loaded
    int32_t gameTime;
    std::string text;
};

struct ProbeResult {
    int32_t atMs = 0;
    bool observed = false;  // the weapon tracker swept the probes
    int town = 0, wild = 0; // the farthest probe kept, ladder.from - 1 when none, ladder.to when all
    bool townMonotone = true, wildMonotone = true;
};

struct AddProbeResult {
    // One less than the ladder's first rung when no probe was held; it stays 0 when the scene has
    // no such ladder. Check held before reading it as a range.
    int range = 0; // the farthest probe held
    bool monotone = true;
    int held = 0;
};

// A copy taken at the end of the scene, in the order of scripts(), so that callList can use the
// same index to ask the host about a script.
struct ScriptSummary {
    bool main;
    bool ofPlugin;
    bool finished, withdrawn;
    ScriptActivity activity;
};

struct UnloadResult {
    bool done = false;
    int32_t atMs = -1;
    // The scripts of the plugin's module only. The waiting counts are taken before the unload and
    // withdrawn after it; waitingLong counts waits of 10000 ms or more.
    int scripts = 0, withdrawn = 0, waiting = 0, waitingLong = 0;
    int unregisterCalls = 0;
    bool moduleGone = false;
    int framesAfter = 0;
};

struct WindowResult {
    int frames = 0, enumerations = 0;
};

// All that one play yields, apart from the player's horse and the natives each script called: the
// reports read those from the live world and host, so they must run before the next reset.
struct Run {
    bool plugin = false;
    bool paced = false;
    int frames = 0;
    int32_t gameMs = 0;
    double realSeconds = 0;
    float step = 0; // the farthest the player went in one frame
    std::vector<ThingRun> things;
    std::vector<OutputLine> output;
    std::vector<ProbeResult> probes;
    AddProbeResult pickupAdd, horseAdd;
    std::vector<ScriptSummary> scripts;
    UnloadResult unload;
    std::vector<WindowResult> windows;
    std::vector<Notice> notices;
    int32_t firstHoldAt = -1; // by the plugin, of anything
    // Set when the unload left some of the plugin's scripts registered. It stops the frame loop,
    // and playScene turns it into exit status 3.
    bool scriptsOutlivedUnload = false;
};

// ---- helpers ----

float distanceBetween(Vector3 a, Vector3 b) {
    // Works in double, so that squaring and subtracting large coordinates does not eat into the
    // fraction that the reports print.
    double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
           dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(sqrt(dx * dx + dy * dy + dz * dz));
}

// The last entry that has begun wins. In the demo, 10999 ms gives 60 and 11000 ms gives 20; a time
// before the first entry gives 60.
double frameRateAt(const Scene& scene, int32_t gameTime) {
    double fps = 60;
    for (const FrameRate& rate : scene.frameRates)
        if (gameTime >= rate.fromMs) fps = rate.fps;
    return fps;
}

Vector3 along(Vector3 from, const Ladder& ladder, int distance) {
    return Vector3{from.x + ladder.dx * static_cast<float>(distance),
                   from.y + ladder.dy * static_cast<float>(distance), from.z};
}

// Sets the model too, so it replaces whatever placeThing chose: a model named for a horse in a
// scene's list has no effect.
void makeHorse(Entity& entity) {
    entity.model = modelNameHash(horseModelName);
    entity.pedKind = horsePedKind;
    entity.horseFree = true;
}

Entity& placeThing(const Thing& thing, EntityHandle handle) {
    Entity& entity = addEntity(kindOf(thing.sort), handle, Vector3{thing.x, thing.y, 0});
    entity.model = modelNameHash(thing.model != nullptr ? thing.model : defaultModel(thing.sort));
    entity.corpse = thing.sort == Sort::Corpse;
    if (thing.sort == Sort::Horse) makeHorse(entity);
    return entity;
}

// Adds up what the scripts have enumerated since the reset. The figure only means something as a
// difference, which is how playOnce gets the count for one frame.
int totalEnumerations() {
    int total = 0;
    for (size_t i = 0; i < scripts().size(); ++i) {
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        for (int count : activity.enumerations)
            total += count;
    }
    return total;
}

// Removes the handles from "from" up to but not including "to". Erasing shifts the vector, so
// entity pointers and references obtained earlier must not be used afterwards.
void removeProbes(EntityHandle from, EntityHandle to) {
    std::vector<Entity>& entities = world().entities;
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [&](const Entity& e) { return e.handle >= from && e.handle < to; }),
                   entities.end());
}

// The farthest whole distance at which the ladder's probes were kept (held), and whether exactly
// the nearer ones were.
void readLadder(const Ladder& ladder, EntityHandle first, int* range, bool* monotone) {
    // With rungs 250 to 350 and the first 51 kept, the farthest kept is 300 and the nearest
    // released 301: a clean cut. Had 280 been released as well, 300 would not be below 280 and the
    // cut would not be clean. With none kept the range is 249.
    int farthestKept = ladder.from - 1;
    int nearestReleased = ladder.to + 1;
    for (int d = ladder.from; d <= ladder.to; ++d) {
        const Entity* probe = findEntity(first + (d - ladder.from));
        // A probe that has left the world counts as released.
        bool kept = probe != nullptr && probe->held;
        if (kept) farthestKept = std::max(farthestKept, d);
        if (!kept) nearestReleased = std::min(nearestReleased, d);
    }
    *range = farthestKept;
    *monotone = farthestKept < nearestReleased;
}

// Hooks are optional function pointers, so each use tests for null first; without this one the
// progress lines are dropped.
void say(const SceneHooks& hooks, const char* text) {
    if (hooks.live != nullptr) hooks.live(hooks.context, text);
}

// ---- playing ----

void unloadPlugin(const SceneHooks& hooks, ModuleHandle module, Run& run) {
    // Records the plugin's scripts, calls the unload hook, then records what became of them. The
    // waits are counted first, so they describe the scripts as the unload found them.
    UnloadResult& u = run.unload;
    u.done = true;
    u.atMs = gameTime();
    for (size_t i = 0; i < scripts().size(); ++i) {
        if (scripts()[i].module != module) continue;
        ++u.scripts;
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        if (activity.waiting && !scripts()[i].finished) {
            ++u.waiting;
            if (activity.waitingFor >= 10000) ++u.waitingLong;
        }
    }
    // The host's counter runs from the reset, so the calls made by this unload are the difference.
    int before = unregisterCalls();
    // Without a hook nothing is unloaded and the module counts as still there.
    u.moduleGone = hooks.unloadPlugin != nullptr && hooks.unloadPlugin(hooks.context, module);
    u.unregisterCalls = unregisterCalls() - before;
    // Must come after the hook, since it is scriptUnregister that marks a script withdrawn.
    for (const Script& script : scripts())
        if (script.module == module && script.withdrawn) ++u.withdrawn;
    // A script of a module that is gone must never run again: its code is no longer there.
    run.scriptsOutlivedUnload = u.withdrawn < u.scripts;
}

// Builds the scene's world, loads the plugin if asked, runs frames until the duration is reached,
// unloads, then works out each thing's fate from the history. On a failed load it sets loaded to
// false and returns a Run without frames. The world is left standing on return, because the
// reports still read it.
Run playOnce(const Scene& scene, bool withPlugin, bool paced, const SceneHooks& hooks, bool* loaded) {
    // Must come before the plugin is loaded: it clears the list of scripts. It also discards the
    // previous play, so a report that reads the live world has to be written before this.
    reset();
    setRecording(false); // thousands of calls a frame; the world's history says what matters
    World& w = world();
    w.towns = scene.towns;
    w.cleanupDistance = scene.cleanupDistance;
    w.cleanupMs = scene.cleanupMs;
    // Holds, releases and clears are read back from this history after the loop, and the first
    // hold during it.
    w.keepHistory = true;
    w.horseModels = {modelNameHash(horseModelName)};
    w.path = scene.path;
    w.playerSpeed = scene.speed;
    w.phases = scene.phases;
    w.playerPosition = scene.start;

    if (scene.playersHorse) {
        Entity& horse = addEntity(Kind::Ped, playersHorseHandle, scene.start);
        makeHorse(horse);
        horse.held = scene.playersHorseHeldAtStart;
        w.playerHorse = playersHorseHandle;
    }
    // An unused ladder goes from 1 to 0, which gives a count of 0 and a loop that does nothing.
    int pickupAdds = scene.pickupAddLadder.to - scene.pickupAddLadder.from + 1;
    for (int d = scene.pickupAddLadder.from; d <= scene.pickupAddLadder.to; ++d)
        addEntity(Kind::Pickup, firstAddProbe + (d - scene.pickupAddLadder.from),
                  along(scene.start, scene.pickupAddLadder, d))
            .model = modelNameHash("w_pistol_volcanic01");
    // Horses follow on from the pickups. In the probe scene the pickups take 200000 to 200099, so
    // the first horse is 200100. The max keeps a negative count from moving the start below the
    // range.
    EntityHandle firstHorseAdd = firstAddProbe + std::max(pickupAdds, 0);
    for (int d = scene.horseAddLadder.from; d <= scene.horseAddLadder.to; ++d)
        makeHorse(addEntity(Kind::Ped, firstHorseAdd + (d - scene.horseAddLadder.from),
                            along(scene.start, scene.horseAddLadder, d)));

    Run run;
    run.plugin = withPlugin;
    // A baseline has nothing that needs real time, so it runs as fast as it can even when pacing
    // was asked for.
    run.paced = paced && withPlugin;
    run.things.resize(scene.things.size());
    run.windows.resize(scene.windows.size());
    for (size_t i = 0; i < scene.things.size(); ++i)
        run.things[i].inTown = inTown(Vector3{scene.things[i].x, scene.things[i].y, 0});

    ModuleHandle module = nullptr;
    *loaded = true;
    if (withPlugin) {
        // Loaded only once the world is complete, so a plugin that looks at it while loading sees
        // the scene and not an empty world. A missing hook counts as a failed load.
        module = hooks.loadPlugin != nullptr ? hooks.loadPlugin(hooks.context) : nullptr;
        if (module == nullptr) {
            *loaded = false;
            return run;
        }
    }
    // Without a clock hook every reading is 0, so the real times in the reports are 0 as well.
    auto now = [&] { return hooks.realSeconds != nullptr ? hooks.realSeconds(hooks.context) : 0.0; };
    const double realStart = now();
    // These cursors mark how far the growing lists have been read, so each line, change and probe
    // is handled once although the lists are visited every frame.
    size_t outputSeen = 0;
    size_t historySeen = 0;
    size_t probeIndex = 0;
    double frameStart = 0; // exact, in ms; the game clock takes it in whole milliseconds

    while (gameTime() < scene.durationMs) {
        // The clock at the start of the frame. runFrame moves it on, so whatever is recorded after
        // that call uses t to name the frame it happened in.
        const int32_t t = gameTime();
        // The unload falls between frames, at the first frame start at or after the set time;
        // reset and runFrame must not be called from inside a frame either.
        if (module != nullptr && !run.unload.done && scene.unloadAtMs >= 0 && t >= scene.unloadAtMs) {
            unloadPlugin(hooks, module, run);
            // Another frame would resume a script whose module may be gone.
            if (run.scriptsOutlivedUnload) break;
        }
        bool pluginLive = module != nullptr && !run.unload.done;

        // The game streams in what lies near the player.
        for (size_t i = 0; i < scene.things.size(); ++i) {
            ThingRun& thing = run.things[i];
            // The flag is never taken back, so a thing the game has cleared does not return when
            // the player comes near again.
            if (thing.appeared) continue;
            const Thing& placed = scene.things[i];
            if (scene.streamIn > 0 &&
                distanceBetween(Vector3{placed.x, placed.y, 0}, w.playerPosition) > scene.streamIn)
                continue;
            // The handle carries the index into scene.things, which the history pass below turns
            // back into the entry.
            placeThing(placed, firstThing + static_cast<EntityHandle>(i));
            thing.appeared = true;
            thing.appearedAt = t;
        }
        // One probe round lasts exactly one frame. It starts at the first frame at or after its
        // time: with frames at 11000, 11050 and 11100 ms, a probe set for 11100 runs in the last.
        bool probing = probeIndex < scene.probesAt.size() && t >= scene.probesAt[probeIndex];
        int weaponSweepsBefore = 0;
        if (probing) {
            int n = 0;
            for (const Ladder* ladder : {&scene.townLadder, &scene.wildLadder}) {
                // Each ladder gets its own block of handles, so equal distances on both do not
                // collide; readLadder must be given the same starting points.
                EntityHandle first = firstRangeProbe + (ladder == &scene.wildLadder ? 100000 : 0);
                for (int d = ladder->from; d <= ladder->to; ++d, ++n) {
                    Entity& probe = addEntity(Kind::Pickup, first + (d - ladder->from),
                                              along(w.playerPosition, *ladder, d));
                    probe.model = modelNameHash("w_pistol_volcanic01");
                    // Probes start out held, so a sweep shows the plugin's deletion range by which
                    // of them it releases.
                    probe.held = true;
                }
            }
            // Compared with the same sum after the frame, this tells whether any script enumerated
            // pickups while the probes were there.
            for (size_t i = 0; i < scripts().size(); ++i)
                weaponSweepsBefore +=
                    scriptActivity(static_cast<int>(i)).enumerations[static_cast<int>(Kind::Pickup)];
        }
        for (size_t i = 0; i < scene.things.size(); ++i) {
            // A thing may have appeared and since been cleared; it then has no entity to measure
            // and keeps its last figures.
            if (!run.things[i].appeared || findEntity(firstThing + static_cast<EntityHandle>(i)) == nullptr)
                continue;
            const Entity* entity = findEntity(firstThing + static_cast<EntityHandle>(i));
            float d = distanceBetween(entity->position, w.playerPosition);
            run.things[i].minDistance = std::min(run.things[i].minDistance, d);
            if (entity->held) run.things[i].maxHeldDistance = std::max(run.things[i].maxHeldDistance, d);
        }

        // Rounding the running end, not each length, keeps the clock from drifting. At 60 fps the
        // ends 16.67, 33.33 and 50 round to 17, 33 and 50, so the frames last 17, 16 and 17 ms.
        double frameEnd = frameStart + 1000.0 / frameRateAt(scene, t);
        int32_t frameMs = static_cast<int32_t>(llround(frameEnd)) - t;
        // A very high rate can round to no time at all: at 4000 fps the first end, 0.25, rounds to
        // 0. The clock would stand still and the loop never end, so the frame takes at least 1 ms
        // and the exact end is moved to match.
        if (frameMs < 1) {
            frameMs = 1;
            frameEnd = t + 1;
        }
        setFrameMilliseconds(frameMs);
        if (hooks.beforeFrame != nullptr) hooks.beforeFrame(hooks.context, t);
        if (run.paced && pluginLive && hooks.sleepSeconds != nullptr) {
            // Due times are counted from the start of the play, not from the last frame, so a late
            // frame is made up by not sleeping instead of delaying all that follow.
            double due = realStart + t / 1000.0;
            double ahead = due - now();
            if (ahead > 0) hooks.sleepSeconds(hooks.context, ahead);
        }

        // Both readings are taken just before the frame, so the differences below belong to this
        // frame alone.
        int enumerationsBefore = totalEnumerations();
        Vector3 playerBefore = w.playerPosition;
        runFrame();
        ++run.frames;
        // Tells how coarse the measured distances are: at 400 units a second, a 50 ms frame moves
        // the player 20 units, so a release can be seen that much late.
        run.step = std::max(run.step, distanceBetween(playerBefore, w.playerPosition));
        // Includes the frame that directly follows the unload, since the unload happens earlier in
        // the same pass.
        if (run.unload.done) ++run.unload.framesAfter;

        int enumerated = totalEnumerations() - enumerationsBefore;
        for (size_t i = 0; i < scene.windows.size(); ++i) {
            const Window& window = scene.windows[i];
            // The first frame of a window still acts on what the governor saw the frame before.
            if (t > window.fromMs && t < window.toMs && t - frameMs >= window.fromMs) {
                // For a window from 3000 ms at 60 fps, the frame at 3000 is left out and the one
                // at 3017, 16 ms long, is the first counted: 3017 - 16 is not before 3000.
                ++run.windows[i].frames;
                run.windows[i].enumerations += enumerated;
            }
        }

        // Called before outputLines() is read, so output it brings in is still credited to this
        // frame.
        if (hooks.collectOutput != nullptr) hooks.collectOutput(hooks.context);
        const std::vector<std::string>& lines = outputLines();
        for (; outputSeen < lines.size(); ++outputSeen) {
            std::string text = lines[outputSeen];
            // The reports print one record per line, so line ends at the tail of the text are cut
            // off.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            run.output.push_back(OutputLine{now() - realStart, t, text});
            char progress[96];
            // A long line is cut to the buffer here; run.output keeps it whole.
            snprintf(progress, sizeof progress, "  %5.1f s  the plugin prints \"%s\"", t / 1000.0,
                     text.c_str());
            say(hooks, progress);
        }

        const std::vector<Change>& changes = history();
        for (; historySeen < changes.size(); ++historySeen) {
            const Change& change = changes[historySeen];
            // A script index below 0 means the change came from outside any script, so it is not
            // the plugin's. Handles are not filtered: a hold on a probe or on the player's horse
            // counts too.
            if (change.kind == ChangeKind::Held && change.script >= 0 && run.firstHoldAt < 0)
                run.firstHoldAt = t;
        }

        if (probing) {
            ProbeResult probe;
            probe.atMs = t;
            int weaponSweeps = 0;
            for (size_t i = 0; i < scripts().size(); ++i)
                weaponSweeps +=
                    scriptActivity(static_cast<int>(i)).enumerations[static_cast<int>(Kind::Pickup)];
            // If no sweep took place the probes are all still held, which would read as an
            // enormous range. This flag lets the report tell the two apart.
            probe.observed = pluginLive && weaponSweeps > weaponSweepsBefore;
            readLadder(scene.townLadder, firstRangeProbe, &probe.town, &probe.townMonotone);
            readLadder(scene.wildLadder, firstRangeProbe + 100000, &probe.wild, &probe.wildMonotone);
            run.probes.push_back(probe);
            // Taken away before the next frame, so the probes affect neither later sweeps nor the
            // next round, which reuses their handles.
            removeProbes(firstRangeProbe, firstRangeProbe + 200000);
            ++probeIndex;
        }
        // Carries the exact end over, fraction included, instead of the rounded clock.
        frameStart = frameEnd;
    }

    if (!run.scriptsOutlivedUnload) {
        for (size_t i = 0; i < scripts().size(); ++i) {
            const Script& script = scripts()[i];
            // The null test matters in a baseline: scripts begun through startScript have a null
            // module and would otherwise match and pass as the plugin's.
            run.scripts.push_back(ScriptSummary{script.main, module != nullptr && script.module == module,
                                                script.finished, script.withdrawn,
                                                scriptActivity(static_cast<int>(i))});
        }
    }
    // Scenes that set no unload time still unload here, so each play with the plugin also tests
    // its unload.
    if (module != nullptr && !run.unload.done) unloadPlugin(hooks, module, run);
    if (!run.scriptsOutlivedUnload) {
        // The summaries were taken before this last unload, so only their withdrawn flags need to
        // be brought up to date.
        for (size_t i = 0; i < run.scripts.size(); ++i)
            run.scripts[i].withdrawn = scripts()[i].withdrawn;
    }
    run.gameMs = gameTime();
    run.realSeconds = now() - realStart;
    run.notices = loadingNotices();

    // What became of each thing, from the world's history.
    for (const Change& change : history()) {
        if (change.handle < firstThing || change.handle >= firstAddProbe)
            continue; // the player's horse, probes
        ThingRun& thing = run.things[static_cast<size_t>(change.handle - firstThing)];
        switch (change.kind) {
        case ChangeKind::Held:
            // Only the first hold sets the time and distance; later ones just raise the count.
            if (++thing.holds == 1) {
                thing.heldAt = change.gameTime;
                thing.heldDistance = change.distance;
            }
            break;
        case ChangeKind::Released:
            ++thing.releases;
            // Overwritten at each release, so the last one stays, along with the native that did
            // it.
            thing.releasedAt = change.gameTime;
            thing.releasedDistance = change.distance;
            thing.releasedBy = change.native;
            break;
        case ChangeKind::Cleared:
            thing.cleared = true;
            thing.clearedAt = change.gameTime;
            thing.clearedDistance = change.distance;
            break;
        }
    }
    for (size_t i = 0; i < scene.things.size(); ++i) {
        // Read after the unload, so holds the plugin gives up while unloading are not reported as
        // held at the end.
        const Entity* entity = findEntity(firstThing + static_cast<EntityHandle>(i));
        run.things[i].inWorldAtEnd = entity != nullptr;
        run.things[i].heldAtEnd = entity != nullptr && entity->held;
    }

    // The add-range probes: which of them were ever held.
    auto readAdd = [&](const Ladder& ladder, EntityHandle first, AddProbeResult& result) {
        // Works from the history, not from the present state, so a probe that was held and later
        // released still counts as within the add range.
        if (ladder.to < ladder.from) return;
        std::vector<bool> held(static_cast<size_t>(ladder.to - ladder.from + 1), false);
        for (const Change& change : history()) {
            if (change.kind != ChangeKind::Held || change.handle < first ||
                change.handle > first + (ladder.to - ladder.from))
                continue;
            held[static_cast<size_t>(change.handle - first)] = true;
        }
        // Rungs 1 to 40 and 42 held give a farthest of 42 and a nearest miss of 41, so the range
        // is 42 but not a clean cut.
        int farthest = ladder.from - 1, nearestNot = ladder.to + 1;
        for (int d = ladder.from; d <= ladder.to; ++d) {
            if (held[static_cast<size_t>(d - ladder.from)]) {
                farthest = d;
                ++result.held;
            } else {
                nearestNot = std::min(nearestNot, d);
            }
        }
        result.range = farthest;
        result.monotone = farthest < nearestNot;
    };
    readAdd(scene.pickupAddLadder, firstAddProbe, run.pickupAdd);
    readAdd(scene.horseAddLadder, firstHorseAdd, run.horseAdd);
    return run;
}

// The player's horse, read from the history like a thing.
struct HorseStory {
    // These count changes in the history, so they can stand above 1 when the horse is held and
    // released repeatedly.
    int holds = 0, releases = 0;
    int32_t firstReleaseAt = -1;
    bool heldAtEnd = false;
};
// Reads the live world, so it describes the latest play and is valid only until the next reset.
HorseStory playersHorseStory() {
    HorseStory story;
    for (const Change& change : history()) {
        if (change.handle != playersHorseHandle) continue;
        if (change.kind == ChangeKind::Held) ++story.holds;
        if (change.kind == ChangeKind::Released && ++story.releases == 1)
            story.firstReleaseAt = change.gameTime;
    }
    const Entity* horse = findEntity(playersHorseHandle);
    story.heldAtEnd = horse != nullptr && horse->held;
    return story;
}

// ---- reports ----

std::string enumerationList(const ScriptActivity& a) {
    // Indexed like ScriptActivity::enumerations, by the value of Kind; the order must follow that
    // enum.
    static const char* const names[4] = {"objects", "peds", "pickups", "vehicles"};
    std::string list;
    for (int k = 0; k < 4; ++k) {
        if (a.enumerations[k] == 0) continue;
        if (!list.empty()) list += ",";
        list += names[k];
    }
    return list.empty() ? "none" : list;
}

// The natives that tell the six scripts apart, called or not.
const uint64_t telling[] = {native::corpseTest,   native::pedKindQuery, native::excludedModelEntityQuery,
                            native::vehicleQuery, native::loadingTest,  native::gameTimer};

// Asks the host, not the Run, so a script's index must still refer to the play being reported.
std::string callList(int script) {
    std::string list;
    for (uint64_t hash : telling) {
        if (!scriptCalled(script, hash)) continue;
        if (!list.empty()) list += ",";
        list += nativeName(hash);
    }
    return list.empty() ? "none" : list;
}

const char* zoneOf(const ThingRun& run) {
    return run.inTown ? "town" : "wild";
}

void machineReport(const Scene& scene, const Run& run, FILE* out) {
    // Writes records of key=value pairs, one to a line, for another program to read. Free text
    // comes last on its line, because it may contain spaces.
    const char* r = run.plugin ? "plugin" : "baseline";
    fprintf(
        out,
        "run run=%s scene=%s plugin=%d paced=%d frames=%d gameMs=%d realMs=%.0f step=%.3f firstHoldMs=%d\n",
        r, scene.name, run.plugin, run.paced, run.frames, static_cast<int>(run.gameMs),
        run.realSeconds * 1000, run.step, static_cast<int>(run.firstHoldAt));
    for (size_t i = 0; i < run.scripts.size(); ++i) {
        const ScriptSummary& s = run.scripts[i];
        fprintf(out,
                "script run=%s index=%zu main=%d module=%s enumerates=%s calls=%s finished=%d withdrawn=%d "
                "waits=%d natives=%lld firstEnumerationMs=%d\n",
                r, i, s.main, s.ofPlugin ? "plugin" : "other", enumerationList(s.activity).c_str(),
                callList(static_cast<int>(i)).c_str(), s.finished, s.withdrawn, s.activity.waits,
                static_cast<long long>(s.activity.nativeCalls),
                enumerationList(s.activity) == "none" ? -1 : static_cast<int>(s.activity.firstEnumerationAt));
    }
    for (size_t i = 0; i < scene.things.size(); ++i) {
        const Thing& placed = scene.things[i];
        const ThingRun& t = run.things[i];
        // The id is the thing's handle. A minimum distance still at infinity, for a thing that
        // never appeared, is written as -1 like the other missing values.
        fprintf(out,
                "thing run=%s id=%d sort=%s place=%s zone=%s x=%g y=%g appeared=%d appearedMs=%d "
                "minDist=%.2f maxHeldDist=%.2f "
                "holds=%d heldMs=%d heldDist=%.2f releases=%d releasedMs=%d releasedDist=%.2f releasedBy=%s "
                "cleared=%d clearedMs=%d clearedDist=%.2f heldAtEnd=%d inWorldAtEnd=%d\n",
                r, firstThing + static_cast<int>(i), sortKeys[static_cast<int>(placed.sort)], placed.place,
                zoneOf(t), placed.x, placed.y, t.appeared, static_cast<int>(t.appearedAt),
                std::isinf(t.minDistance) ? -1.0f : t.minDistance, t.maxHeldDistance, t.holds,
                static_cast<int>(t.heldAt), t.heldDistance, t.releases, static_cast<int>(t.releasedAt),
                t.releasedDistance, t.releasedBy != 0 ? nativeName(t.releasedBy).c_str() : "none", t.cleared,
                static_cast<int>(t.clearedAt), t.clearedDistance, t.heldAtEnd, t.inWorldAtEnd);
    }
    // Needs the world of this very play, which is why a baseline must be reported before the
    // plugin's play begins.
    if (scene.playersHorse) {
        HorseStory h = playersHorseStory();
        fprintf(out,
                "playershorse run=%s heldAtStart=%d holds=%d releases=%d firstReleaseMs=%d heldAtEnd=%d\n", r,
                scene.playersHorseHeldAtStart, h.holds, h.releases, static_cast<int>(h.firstReleaseAt),
                h.heldAtEnd);
    }
    for (const OutputLine& line : run.output)
        fprintf(out, "output run=%s real=%.3f gameMs=%d text=%s\n", r, line.realSeconds,
                static_cast<int>(line.gameTime), line.text.c_str());
    for (const Notice& notice : run.notices)
        fprintf(out, "notice run=%s gameMs=%d text=%s\n", r, static_cast<int>(notice.gameTime),
                notice.text.c_str());
    for (const ProbeResult& p : run.probes)
        fprintf(out,
                "probe run=%s atMs=%d observed=%d town=%d townMonotone=%d wild=%d wildMonotone=%d "
                "townFrom=%d townTo=%d wildFrom=%d wildTo=%d\n",
                r, static_cast<int>(p.atMs), p.observed, p.town, p.townMonotone, p.wild, p.wildMonotone,
                scene.townLadder.from, scene.townLadder.to, scene.wildLadder.from, scene.wildLadder.to);
    // Scenes without this ladder write no record at all, so a reader does not mistake the default
    // 0 for a measured range.
    if (scene.pickupAddLadder.to >= scene.pickupAddLadder.from)
        fprintf(out, "addprobe run=%s sort=weapon range=%d monotone=%d held=%d from=%d to=%d\n", r,
                run.pickupAdd.range, run.pickupAdd.monotone, run.pickupAdd.held, scene.pickupAddLadder.from,
                scene.pickupAddLadder.to);
    if (scene.horseAddLadder.to >= scene.horseAddLadder.from)
        fprintf(out, "addprobe run=%s sort=horse range=%d monotone=%d held=%d from=%d to=%d\n", r,
                run.horseAdd.range, run.horseAdd.monotone, run.horseAdd.held, scene.horseAddLadder.from,
                scene.horseAddLadder.to);
    for (size_t i = 0; i < scene.windows.size(); ++i)
        fprintf(out, "window run=%s name=%s fromMs=%d toMs=%d frames=%d enumerations=%d\n", r,
                scene.windows[i].name, static_cast<int>(scene.windows[i].fromMs),
                static_cast<int>(scene.windows[i].toMs), run.windows[i].frames, run.windows[i].enumerations);
    if (run.unload.done)
        fprintf(out,
                "unload run=%s atMs=%d scripts=%d withdrawn=%d waiting=%d waiting10000=%d unregisterCalls=%d "
                "moduleGone=%d framesAfter=%d\n",
                r, static_cast<int>(run.unload.atMs), run.unload.scripts, run.unload.withdrawn,
                run.unload.waiting, run.unload.waitingLong, run.unload.unregisterCalls, run.unload.moduleGone,
                run.unload.framesAfter);
}

// ---- the human report ----

struct Span {
    // Starts inside out, so that the first value added becomes both the low and the high end.
    float low = INFINITY, high = -INFINITY;
    int count = 0;
    void add(float value) {
        low = std::min(low, value);
        high = std::max(high, value);
        ++count;
    }
    // Whole units, rounded up: a release at 300.4 is one beyond 300.
    std::string text() const {
        // Must be tested first: with nothing added the ends are infinite and cannot be converted
        // to long.
        if (count == 0) return "-";
        char buffer[32];
        long a = static_cast<long>(ceilf(low)), b = static_cast<long>(ceilf(high));
        // Compared after rounding: 80.2 and 80.9 both give 81 and print "81", while 80.2 and 93.5
        // print "81-94".
        if (a == b) {
            snprintf(buffer, sizeof buffer, "%ld", a);
        } else {
            snprintf(buffer, sizeof buffer, "%ld-%ld", a, b);
        }
        return buffer;
    }
};

struct SortTally {
    int placed = 0, held = 0, released = 0, cleared = 0, left = 0;
    Span releasedAt[3]; // town, wilderness, sign rule
    Span clearedAt;
};

// Counts things, not events: one held three times adds 1 to held. Works the same on a baseline,
// where nothing but clears is expected from the game.
SortTally tally(const Scene& scene, const Run& run, Sort sort) {
    SortTally t;
    for (size_t i = 0; i < scene.things.size(); ++i) {
        // Things the player never came near enough to stream in do not count as placed.
        if (scene.things[i].sort != sort || !run.things[i].appeared) continue;
        const ThingRun& thing = run.things[i];
        ++t.placed;
        if (thing.holds > 0) ++t.held;
        if (thing.releases > 0) {
            ++t.released;
            // Signs go under a rule of their own wherever they stand; the rest are split by
            // whether they were placed in a town.
            int rule = sort == Sort::Sign ? 2 : thing.inTown ? 0 : 1;
            t.releasedAt[rule].add(thing.releasedDistance);
        }
        if (thing.cleared) {
            ++t.cleared;
            t.clearedAt.add(thing.clearedDistance);
        }
        if (thing.inWorldAtEnd) ++t.left;
    }
    return t;
}

// Joins the rules that have releases, giving for example "201-215 town, 301 wild", or "-" when
// nothing was released.
std::string releasedText(const SortTally& t) {
    static const char* const rules[3] = {"town", "wild", "sign"};
    std::string text;
    for (int rule = 0; rule < 3; ++rule) {
        if (t.releasedAt[rule].count == 0) continue;
        if (!text.empty()) text += ", ";
        text += t.releasedAt[rule].text() + " " + rules[rule];
    }
    return text.empty() ? "-" : text;
}

void printFpsLines(const Run& run, FILE* out) {
    if (run.output.empty()) {
        fprintf(out, "  The plugin printed nothing.\n");
        return;
    }
    fprintf(out, "  What the plugin printed (seconds of game time, then the line):\n   ");
    int onLine = 0;
    for (const OutputLine& line : run.output) {
        // Six entries fill a row; the break is made before the seventh, so a full last row is not
        // followed by an empty one.
        if (onLine == 6) {
            fprintf(out, "\n   ");
            onLine = 0;
        }
        fprintf(out, " %5.1f %-9s", line.gameTime / 1000.0, line.text.c_str());
        ++onLine;
    }
    fprintf(out, "\n");
}

void printProbes(const Scene& scene, const Run& run, FILE* out) {
    if (run.probes.empty()) return;
    fprintf(
        out,
        "  Live deletion ranges, probed: held pickups at every whole distance, %d-%d units into a town and\n"
        "  %d-%d into the wilderness; in one pass the plugin releases those beyond its range.\n",
        scene.townLadder.from, scene.townLadder.to, scene.wildLadder.from, scene.wildLadder.to);
    for (const ProbeResult& p : run.probes) {
        // Without a sweep the probes' state says nothing about the plugin's range, so no figures
        // are shown.
        if (!p.observed) {
            fprintf(out, "    at %5.1f s: not observed (the weapon tracker did not sweep)\n",
                    p.atMs / 1000.0);
            continue;
        }
        auto show = [](int range, const Ladder& ladder, bool monotone) {
            char text[64];
            // The ends of the ladder only give bounds. For rungs 250 to 350, a reading of 249
            // prints "below 250", 350 prints "350 or more", and 300 prints as it is.
            if (range < ladder.from) {
                snprintf(text, sizeof text, "below %d", ladder.from);
            } else if (range >= ladder.to) {
                snprintf(text, sizeof text, "%d or more", ladder.to);
            } else {
                snprintf(text, sizeof text, "%d", range);
            }
            std::string s = text;
            if (!monotone) s += " (not a clean cut)";
            return s;
        };
        fprintf(out, "    at %5.1f s: town %s, wilderness %s\n", p.atMs / 1000.0,
                show(p.town, scene.townLadder, p.townMonotone).c_str(),
                show(p.wild, scene.wildLadder, p.wildMonotone).c_str());
    }
}

void printFrameRates(const Scene& scene, const Run& run, FILE* out) {
    fprintf(out, "  Frames: ");
    for (size_t i = 0; i < scene.frameRates.size(); ++i) {
        // A rate lasts until the next begins, the last one until the scene ends: the demo prints
        // 11.0 s at 60 fps, then 6.0 s at 20 fps.
        int32_t to = i + 1 < scene.frameRates.size() ? scene.frameRates[i + 1].fromMs : scene.durationMs;
        fprintf(out, "%s%.1f s at %g fps", i ? ", then " : "", (to - scene.frameRates[i].fromMs) / 1000.0,
                scene.frameRates[i].fps);
    }
    fprintf(out, ": %d frames in %.1f s of game time", run.frames, run.gameMs / 1000.0);
    if (run.paced) fprintf(out, ", %.1f s of real time", run.realSeconds);
    fprintf(out, "\n");
}

// The table's point in words, from the same counts.
void summarize(const Scene& scene, const Run* baseline, const Run& run, FILE* out) {
    int placed = 0, held = 0, clearedWhileHeld = 0, released = 0, clearedAfter = 0, stillHeld = 0;
    Span baselineCleared;
    int baselineClearedCount = 0, baselinePlaced = 0;
    for (size_t i = 0; i < scene.things.size(); ++i) {
        const ThingRun& t = run.things[i];
        if (!t.appeared) continue;
        ++placed;
        // From here on only things the plugin held are counted, which also limits the comparison
        // with the baseline to those same things.
        if (t.holds == 0) continue;
        ++held;
        // Cleared while held means cleared without any release, or before the last one. A thing
        // released first and cleared later is counted two lines below.
        if (t.cleared && (t.releases == 0 || t.clearedAt < t.releasedAt)) ++clearedWhileHeld;
        if (t.releases > 0) ++released;
        if (t.releases > 0 && t.cleared) ++clearedAfter;
        if (t.heldAtEnd) ++stillHeld;
        // Both plays use the same scene, so an index means the same thing in each.
        if (baseline != nullptr && baseline->things[i].appeared) {
            ++baselinePlaced;
            if (baseline->things[i].cleared) {
                ++baselineClearedCount;
                baselineCleared.add(baseline->things[i].clearedDistance);
            }
        }
    }
    fprintf(out, "\n");
    if (baseline != nullptr)
        fprintf(out,
                "  Of the %d things the plugin came to hold, the game without the plugin cleared %d, each as "
                "the\n"
                "  player was %s units away.",
                baselinePlaced, baselineClearedCount, baselineCleared.text().c_str());
    fprintf(
        out,
        "%sWith the plugin, %d of the %d things placed were held and %d of those cleared while\n"
        "  held; %d were released beyond range, after which the game cleared %d; %d still held at the end.\n",
        baseline != nullptr ? "\n  " : "  ", held, placed, clearedWhileHeld, released, clearedAfter,
        stillHeld);
}

void printAddProbes(const Scene& scene, const Run& run, FILE* out) {
    // Same test as in the ladder loops: the default ladder from 1 to 0 is empty, and a scene with
    // neither ladder prints nothing here.
    bool pickups = scene.pickupAddLadder.from <= scene.pickupAddLadder.to;
    bool horses = scene.horseAddLadder.from <= scene.horseAddLadder.to;
    if (!pickups && !horses) return;
    auto show = [](const AddProbeResult& r, const Ladder& ladder) {
        char text[64];
        // Tested on the count, because with none held the range is only the number before the
        // first rung.
        if (r.held == 0) {
            snprintf(text, sizeof text, "none held");
        } else {
            snprintf(text, sizeof text, "held out to %d%s", r.range, r.monotone ? "" : " (not a clean cut)");
        }
        (void)ladder;
        return std::string(text);
    };
    fprintf(out, "  Add ranges, probed with things not yet held at every whole distance:\n");
    if (pickups)
        fprintf(out, "    pickups at %d-%d units: %s\n", scene.pickupAddLadder.from, scene.pickupAddLadder.to,
                show(run.pickupAdd, scene.pickupAddLadder).c_str());
    if (horses)
        fprintf(out, "    free horses at %d-%d units: %s\n", scene.horseAddLadder.from,
                scene.horseAddLadder.to, show(run.horseAdd, scene.horseAddLadder).c_str());
    if (run.firstHoldAt >= 0) {
        fprintf(out, "    the first hold came at %.2f s", run.firstHoldAt / 1000.0);
        if (!run.output.empty())
            fprintf(out, ", the plugin's first line at %.2f s", run.output[0].gameTime / 1000.0);
        fprintf(out, "\n");
    }
}

void humanReport(const Scene& scene, const SceneOptions& options, const Run* baseline, const Run& run,
                 FILE* out) {
    fprintf(out, "\nTarrow, scene \"%s\": %s\n", scene.name, scene.title);
    // Relies on townNames being as long as towns.
    for (size_t i = 0; i < scene.towns.size(); ++i)
        fprintf(out, "  Town %s: a circle of radius %g around (%g, %g)\n", scene.townNames[i],
                scene.towns[i].radius, scene.towns[i].x, scene.towns[i].y);
    if (scene.speed > 0)
        fprintf(out, "  The player rides at %g units a second, on the player's own horse%s.\n", scene.speed,
                scene.playersHorseHeldAtStart ? " (which the game holds at the start)" : "");
    if (scene.cleanupDistance > 0)
        fprintf(
            out,
            "  The game clears away what nobody holds once the player has been farther than %g units from\n"
            "  it for %d ms; it streams things in %g units ahead of the player.\n",
            scene.cleanupDistance, static_cast<int>(scene.cleanupMs), scene.streamIn);
    if (run.plugin) fprintf(out, "  Plugin: %s\n  Settings: %s\n", options.pluginName, options.settingsNote);
    printFrameRates(scene, run, out);

    if (!scene.things.empty()) {
        // A null baseline drops the "without the plugin" columns from both heading lines and from
        // every row; the three places must stay in step or the columns shift.
        bool compared = baseline != nullptr;
        fprintf(out, "\n  %-16s %6s |", "", "");
        if (compared) fprintf(out, " %-22s |", "without the plugin");
        fprintf(out, " with the plugin\n");
        fprintf(out, "  %-16s %6s |", "", "placed");
        if (compared) fprintf(out, " %7s %14s |", "cleared", "player at");
        fprintf(out, " %4s %8s %-28s %7s %11s %4s\n", "held", "released", "player at", "cleared", "player at",
                "left");
        // Stops before PlayersHorse, which is not in scene.things and gets a row of its own below.
        for (int s = 0; s < static_cast<int>(Sort::PlayersHorse); ++s) {
            Sort sort = static_cast<Sort>(s);
            SortTally with = tally(scene, run, sort);
            // A sort with nothing that appeared gets no row.
            if (with.placed == 0) continue;
            fprintf(out, "  %-16s %6d |", sortTitles[s], with.placed);
            if (compared) {
                SortTally without = tally(scene, *baseline, sort);
                fprintf(out, " %7d %14s |", without.cleared, without.clearedAt.text().c_str());
            }
            fprintf(out, " %4d %8d %-28s %7d %11s %4d\n", with.held, with.released,
                    releasedText(with).c_str(), with.cleared, with.clearedAt.text().c_str(), with.left);
        }
        if (scene.playersHorse) {
            // Taken from the history of the latest play, which is the plugin's play whenever both
            // were made.
            HorseStory h = playersHorseStory();
            const Entity* horse = findEntity(playersHorseHandle);
            fprintf(out, "  %-16s %6d |", "player's horse", 1);
            if (compared) fprintf(out, " %7d %14s |", 0, "-");
            fprintf(out, " %4d %8d %-28s %7s %11s %4d\n", h.holds, h.releases, "-", "0", "-",
                    horse != nullptr ? 1 : 0);
        }
        fprintf(out,
                "  (\"player at\": how far the player was from the thing, in units rounded up, when it was\n"
                "  released or cleared; \"left\": still in the world at the end.)\n");
        summarize(scene, baseline, run, out);
    }
    fprintf(out, "\n");
    printFpsLines(run, out);
    for (const Notice& notice : run.notices)
        fprintf(out, "  At %.1f s the game was handed \"%s\" to show while it loads.\n",
                notice.gameTime / 1000.0, notice.text.c_str());
    printProbes(scene, run, out);
    printAddProbes(scene, run, out);
    for (size_t i = 0; i < scene.windows.size(); ++i)
        fprintf(out, "  %-8s %5.1f-%4.1f s: %d enumerations in %d frames\n", scene.windows[i].name,
                scene.windows[i].fromMs / 1000.0, scene.windows[i].toMs / 1000.0, run.windows[i].enumerations,
                run.windows[i].frames);
    if (run.unload.done) {
        fprintf(out,
                "  Unloaded at %.1f s: %d of its %d scripts withdrawn by %d scriptUnregister call%s (%d "
                "asleep in a\n"
                "  wait, %d of them of 10000 ms); module %s; %d frames ran after it.\n",
                run.unload.atMs / 1000.0, run.unload.withdrawn, run.unload.scripts,
                run.unload.unregisterCalls, run.unload.unregisterCalls == 1 ? "" : "s", run.unload.waiting,
                run.unload.waitingLong, run.unload.moduleGone ? "gone from the process" : "still mapped",
                run.unload.framesAfter);
    }
}

} // namespace

// Builds every scene just to read its title, so the makers must stay cheap and free of side
// effects.
void listScenes(FILE* out) {
    for (const SceneEntry& entry : sceneList) {
        Scene scene = entry.make();
        fprintf(out, "  %-8s %s\n", scene.name, scene.title);
    }
}

// Returns 0 when the scene was played, 2 for an unknown scene or a plugin that did not load, and 3
// when scripts were still registered after the unload. Findings go to out; errors go to stderr.
int playScene(const SceneOptions& options, const SceneHooks& hooks, FILE* out) {
    const SceneEntry* entry = nullptr;
    for (const SceneEntry& candidate : sceneList)
        if (strcmp(candidate.name, options.scene) == 0) entry = &candidate;
    if (entry == nullptr) {
        fprintf(stderr, "no scene \"%s\"; the scenes are:\n", options.scene);
        listScenes(stderr);
        return 2;
    }
    Scene scene = entry->make();
    bool loaded = true;

    Run baseline;
    // With the plugin switched off the baseline is the whole result; otherwise it is played only
    // for the comparison.
    bool haveBaseline = options.compare || !options.plugin;
    if (haveBaseline) {
        baseline = playOnce(scene, false, false, hooks, &loaded);
        // Written now and not with the plugin's records, because the next playOnce resets the host
        // and world that this report still reads.
        if (options.machine) machineReport(scene, baseline, out);
        if (!options.plugin) {
            if (!options.machine) humanReport(scene, options, nullptr, baseline, out);
            return 0;
        }
    }
    if (!options.machine) {
        char line[160];
        snprintf(line, sizeof line, "Playing \"%s\" with the plugin%s (%.1f s of game time)...", scene.name,
                 options.paced ? ", in real time" : "", scene.durationMs / 1000.0);
        say(hooks, line);
    }
    Run run = playOnce(scene, true, options.paced, hooks, &loaded);
    // In machine mode the baseline's records may already be out by now, so a reader should go by
    // the exit status.
    if (!loaded) {
        fprintf(stderr, "the plugin did not load\n");
        return 2;
    }
    if (options.machine) {
        machineReport(scene, run, out);
        // Closes the machine report of a plugin play; a baseline alone returns earlier and has no
        // such line.
        fprintf(out, "end status=%s\n", run.scriptsOutlivedUnload ? "scripts-outlived-unload" : "ok");
    } else {
        humanReport(scene, options, haveBaseline ? &baseline : nullptr, run, out);
    }
    // The report is written first in either mode, so the details of the failed unload are there to
    // read.
    if (run.scriptsOutlivedUnload) {
        fprintf(stderr,
                "stand-in host: %d of the plugin's %d scripts were still registered after it unloaded\n",
                run.unload.scripts - run.unload.withdrawn, run.unload.scripts);
        return 3;
    }
    return 0;
}

} // namespace sim
