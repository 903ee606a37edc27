// The scenario player: a scenario (scenario.h) played frame by frame in the stand-in host's world,
// with the plugin loaded or not, and what became of every entity in it. The same player serves the
// tests on Linux (the plugin's code linked in), tarrow-run.exe under Wine (the shipped DLL loaded
// by LoadLibraryA), tarrow-sim and the demo; the platform comes in through Hooks.
//
// Everything a run holds is seen from the host's side: the world's history of holds, releases and
// clearings, what the scripts called, what the plugin printed. The plugin's live deletion ranges
// are probed the same way: held pickups laid out at every whole distance in a town and in the
// wilderness, of which the plugin releases, in one pass, those beyond its range. Only the timeline
// reads the plugin's own state, and only where Hooks::pluginView can give it.
#pragma once
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "host/script_host.h"
#include "scenario.h"
#include "sim/categories.h"
#include "sim/sim.h"

namespace player {

// ---- what the player needs of the platform ----

// What the plugin's own state says, where the platform can read it (the plugin linked in).
struct PluginView {
    bool healthy = false, worldReady = false;
    int townRange = 0, wildernessRange = 0;
    int addRange = 0, horseAddRange = 0;
};

// Null members do nothing.
struct Hooks {
    void* context = nullptr;
    // Loads the plugin: its static initialisers read the settings, its entry registers its
    // scripts. Returns the module handle it registers them with, nullptr when it cannot load.
    ModuleHandle (*loadPlugin)(void* context) = nullptr;
    // Unloads it; true when its code is gone from the process afterwards.
    bool (*unloadPlugin)(void* context, ModuleHandle module) = nullptr;
    // Moves what the plugin has printed since the last call into outputLines().
    void (*collectOutput)(void* context) = nullptr;
    // A monotonic clock in seconds and a sleep on it: frames paced in real time.
    double (*realSeconds)(void* context) = nullptr;
    void (*sleepSeconds)(void* context, double seconds) = nullptr;
    // Before every frame, with the game time it starts at.
    void (*beforeFrame)(void* context, int32_t gameTime) = nullptr;
    // A line of progress while the scenario plays, outside the report.
    void (*live)(void* context, const char* text) = nullptr;
    // The plugin's state, for the timeline; false (or null) where it cannot be read.
    bool (*pluginView)(void* context, PluginView* view) = nullptr;
};

// ---- handles ----

constexpr EntityHandle playersHorseHandle = 99;
constexpr EntityHandle firstThing = 100; // the scenario's entities, in its order

// The handles of what a run puts into the world: a block for each, one after another, each as long
// as the scenario's count of it.
struct HandleBlocks {
    EntityHandle things = firstThing;          // the scenario's entities
    EntityHandle weaponAdd = 0, horseAdd = 0;  // the add ladders' pickups and horses
    EntityHandle townProbe = 0, wildProbe = 0; // a probe's pickups along the range ladders
    EntityHandle end = 0;                      // past the last block
};
HandleBlocks handleBlocks(const Scenario& scenario);

// ---- what a run found ----

using sim::categoryCount;

enum class Fate { NotYetThere, Held, Released, Cleared, NearNeverHeld, NeverNear };
constexpr int fateCount = static_cast<int>(Fate::NeverNear) + 1;

struct ThingRun {
    bool appeared = false;
    int32_t appearedAt = -1;
    float minDistance = INFINITY; // from the player at the start of a frame
    float maxHeldDistance = -1;   // the same, over the frames it began held
    bool inTown = false;
    int holds = 0, releases = 0;
    int32_t heldAt = -1;
    float heldDistance = -1;
    int32_t releasedAt = -1;
    float releasedDistance = -1;
    uint64_t releasedBy = 0;
    int heldByScript = -1, releasedByScript = -1; // the roster index of the script that made the last of each
    bool cleared = false;
    int32_t clearedAt = -1;
    float clearedDistance = -1;
    bool heldAtEnd = false;
    bool inWorldAtEnd = false;
    // As the ends of the frames saw it, up to the moment the run's copy was taken.
    bool held = false;
    bool everHeld = false;
    bool everNear = false; // within its add range of the player at the end of some frame
    Fate fate() const;
};

// The timeline's step: one Sample every sampleMilliseconds of game time.
constexpr int sampleMilliseconds = 100;
constexpr double sampleSeconds = sampleMilliseconds / 1000.0, samplesPerSecond = 1000.0 / sampleMilliseconds;

// One row of the timeline: the state after the last frame that had begun before `time`.
struct Sample {
    double time;    // seconds of game time
    double fps;     // the frame rate the scenario gives at that time
    int fpsCounted; // the count of the plugin's last "FPS: N" line, 0 before its first
    bool healthy;
    bool worldReady;
    bool loading;
    bool guard;
    int townRange;
    int wildernessRange;
    int held[categoryCount];
    float playerX, playerY;
};

// The moment the map shows.
struct Snapshot {
    double time = 0;
    float playerX = 0, playerY = 0;
    int townRange = 0, wildernessRange = 0;
    std::vector<ThingRun> things; // parallel to the scenario's entities
};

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
    int range = 0; // the farthest probe held
    bool monotone = true;
    int held = 0;
};

struct ScriptSummary {
    bool main;
    bool ofPlugin;
    bool finished, withdrawn;
    sim::ScriptActivity activity;
};

struct UnloadResult {
    bool done = false;
    int32_t atMs = -1;
    int scripts = 0, withdrawn = 0, waiting = 0, waitingLong = 0;
    int unregisterCalls = 0;
    bool moduleGone = false;
    int framesAfter = 0;
};

struct WindowResult {
    int frames = 0, enumerations = 0;
};

// The player's horse, read from the world's history like a thing.
struct HorseStory {
    int holds = 0, releases = 0;
    int32_t firstReleaseAt = -1;
    bool heldAtEnd = false;
    bool inWorldAtEnd = false;
};

struct Run {
    bool plugin = false;
    bool loaded = true; // false: the plugin would not load, and nothing was played
    bool paced = false;
    bool viewed = false; // the timeline's plugin columns come from Hooks::pluginView
    PluginView settings; // as the view saw it at the start
    int frames = 0;
    int32_t gameMs = 0;
    double realSeconds = 0;
    float step = 0; // the farthest the player went in one frame
    std::vector<ThingRun> things;
    std::vector<OutputLine> output;
    std::vector<ProbeResult> probes;
    AddProbeResult weaponAdd, horseAdd;
    std::vector<ScriptSummary> scripts;
    UnloadResult unload;
    std::vector<WindowResult> windows;
    std::vector<sim::Notice> notices;
    HorseStory playersHorse;
    int32_t firstHoldAt = -1; // by the plugin, of anything
    bool scriptsOutlivedUnload = false;
    std::vector<Sample> samples; // every sampleMilliseconds, from 0 to the duration
    Snapshot snapshot;
};

// ---- playing ----

// What a caller watches while the scenario plays; null members watch nothing.
struct Observer {
    std::function<void(const Sample&)> sample; // after each row is taken, the world as it was
    std::function<void(double done)> progress; // from 0 to 1, about a hundred times
    // With each row, the map's state at its time: the snapshot that mapAt at that time would take.
    std::function<void(const Snapshot&)> moment;
};

struct PlayOptions : Observer {
    bool plugin = true;
    bool paced = false; // frames in real time at the scenario's frame rate
    double mapAt = -1;  // the map's moment, seconds; below zero: the scenario's own
};

// One play of the scenario from a fresh world.
Run play(const Scenario& scenario, const PlayOptions& options, const Hooks& hooks);

// ---- reporting ----

// One key=value line per script, thing, line and probe, for the tests.
void machineReport(const Scenario& scenario, const Run& run, FILE* out);
// A table of what became of each kind of thing, with and without the plugin (baseline may be
// nullptr), and what the probes read back.
struct ReportNames {
    const char* plugin = "";   // how the report names the plugin
    const char* settings = ""; // and the settings file, if any
};
void humanReport(const Scenario& scenario, const ReportNames& names, const Run* baseline, const Run& run,
                 FILE* out);

// What tarrow-run and the Linux runner print: the scenario played (without the plugin first, when
// compare or without the plugin at all) and its report. Returns 0 when it played to the end, 2 for
// a plugin that did not load, 3 when the plugin's scripts outlived its unload.
struct ShowOptions {
    bool plugin = true;
    bool compare = false;
    bool paced = true;
    bool machine = false;
    ReportNames names;
};
int show(const Scenario& scenario, const ShowOptions& options, const Hooks& hooks, FILE* out);

// The built-in scenarios, one line each: the name and the title.
void listScenarios(FILE* out);
// A built-in scenario by its name; error says why not.
bool builtInByName(const char* name, Scenario* scenario, std::string* error);
// What the runners are given: a name with a dot or a folder separator in it is a scenario file's
// path (UTF-8), any other a built-in name; error says why neither holds.
bool scenarioNamed(const std::string& name, Scenario* scenario, std::string* error);

} // namespace player
