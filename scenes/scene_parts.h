// What the scene files share: what a scene is made of, what a run of it found, and the steps
// between them. The catalogue makes scenes, play.cpp plays them, the two reports print a run.
#pragma once
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "scene.h"
#include "sim/sim.h"
#include "sim/things.h"

namespace scenes {

using sim::Kind;
using sim::Phase;
using sim::ThingKind;
using sim::Town;
using sim::Waypoint;

// ---- what a scene is made of ----

struct Placement {
    ThingKind kind;
    float x, y;
    const char* place;           // where it lies, for the report: "town", "road", "camp", ...
    const char* model = nullptr; // nullptr: the kind's own
};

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
    float dx = 0, dy = 0; // unit direction
    int from = 1, to = 0; // empty unless from <= to
};

struct Scene {
    const char* name;
    const char* title;
    std::vector<Town> towns;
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
    std::vector<Placement> things;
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

// The scene of that name; false when there is none.
bool findScene(const char* name, Scene* scene);

// ---- handles ----

constexpr EntityHandle playersHorseHandle = 99;
constexpr EntityHandle firstThing = 100;
constexpr EntityHandle firstAddProbe = 200000; // pickups, then horses
constexpr EntityHandle firstRangeProbe = 300000;

// ---- what a run found ----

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
    bool cleared = false;
    int32_t clearedAt = -1;
    float clearedDistance = -1;
    bool heldAtEnd = false;
    bool inWorldAtEnd = false;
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
    std::vector<sim::Notice> notices;
    int32_t firstHoldAt = -1; // by the plugin, of anything
    bool scriptsOutlivedUnload = false;
};

// The player's horse, read from the world's history like a thing.
struct HorseStory {
    int holds = 0, releases = 0;
    int32_t firstReleaseAt = -1;
    bool heldAtEnd = false;
};
HorseStory playersHorseStory();

// ---- playing and reporting ----

// One play of the scene from a fresh world, with the plugin or without; *loaded false when the
// plugin would not load.
Run playOnce(const Scene& scene, bool withPlugin, bool paced, const SceneHooks& hooks, bool* loaded);
void machineReport(const Scene& scene, const Run& run, FILE* out);
void humanReport(const Scene& scene, const SceneOptions& options, const Run* baseline, const Run& run,
                 FILE* out);

} // namespace scenes
