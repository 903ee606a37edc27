// Inside the player: what a play keeps between frames, and the parts of a play that live in files
// of their own (the probes and the handles in probes.cpp, the timeline in timeline.cpp). Only the
// player's own files include it.
#pragma once
#include <stdint.h>

#include <vector>

#include "player.h"

namespace player {

// What a play keeps between frames besides the run.
struct Playing {
    const Scenario& scenario;
    const PlayOptions& options;
    const Hooks& hooks;
    Run& run;
    HandleBlocks blocks;
    ModuleHandle module = nullptr;
    double realStart = 0;
    size_t outputSeen = 0;
    size_t historySeen = 0;
    size_t clearedSeen = 0;
    size_t probeIndex = 0;
    double frameStart = 0;       // exact, in ms; the game clock takes it in whole milliseconds
    std::vector<size_t> order{}; // the scenario's entities by the time they appear
    size_t nextToAppear = 0;     // in order: those before it have appeared or wait to stream in
    int lastCount = 0;           // of the plugin's last FPS line
    int64_t endMs = 0, mapMs = 0, nextSampleMs = 0;
    bool snapshotTaken = false;
    int lastProgress = -1;
};

double realNow(const Hooks& hooks);
void say(const Hooks& hooks, const char* text);

// ---- probes.cpp ----

// The scenario's thing of this handle; nullptr for the player's horse and the probes.
ThingRun* thingOf(Playing& p, EntityHandle handle);
// The add ladders' pickups and horses, in the world from the start, where the player stands.
void layAddProbes(const Scenario& scenario, const HandleBlocks& blocks, Vector3 player);
// Held pickups at every whole distance along both range ladders, from where the player stands.
void layRangeProbes(const Playing& p);
// What the probes laid before the frame read now; then they go.
ProbeResult readRangeProbes(const Playing& p, int32_t t, bool observed);
// The add ladders: which of their probes were ever held.
void readAddProbes(Playing& p);

// ---- timeline.cpp ----

// A row of the timeline at atMs, from the world and the plugin as they stand.
void takeSample(Playing& p, int64_t atMs);
void takeSnapshot(Playing& p, double t);
// The timeline's rows up to the game time now, the map's moment if it has come, and progress.
void noteTimeline(Playing& p);

} // namespace player
