// A scenario: the world, the player's path and what the game does over time, as one text file
// describes it (SCENARIOS.md). The player (player.h) plays it; nothing here reads a file or
// touches the world.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "claims.h"
#include "sim/sim.h"
#include "sim/things.h"

namespace player {

using sim::ThingKind;

// A thing the game puts into the world: from appearAt on, and, in a scenario that streams things
// in, once the player has first come that near.
struct Placement {
    ThingKind kind;
    float x, y;
    double appearAt = 0; // seconds
    bool excluded = false;
    std::string model; // empty: the kind's own
    std::string place; // where it lies, for the report: "town", "road", ...; may be empty
};

struct TownArea {
    std::string name;
    float x, y, radius;
};

struct FrameRatePoint {
    double time; // seconds
    double fps;
};

// Whole distances from..to along a direction from the player: one pickup or horse at each.
struct Ladder {
    float dx = 0, dy = 0; // unit direction
    int from = 1, to = 0; // empty unless from <= to
    bool empty() const { return to < from; }
};

// A span of game time whose enumerations the report counts.
struct Window {
    std::string name;
    int32_t fromMs, toMs;
};

struct Scenario {
    std::string name;  // the file's name without folder and extension
    std::string title; // what it shows, in a line
    double duration = 60;
    uint64_t seed = 1;
    double mapAt = -1; // seconds; below zero: the end of the run
    bool hasMapArea = false;
    double mapArea[4] = {0, 0, 0, 0}; // x1 y1 x2 y2: the corners of the ground the map shows
    float cleanupDistance = 0;
    double cleanupSeconds = 0;
    float streamIn = 0; // a thing appears once the player first comes this near; 0: wherever it is
    std::vector<TownArea> towns;
    std::vector<sim::Waypoint> path;
    std::vector<FrameRatePoint> frameRate;
    std::vector<sim::Phase> phases;  // loading and guard phases
    std::vector<Placement> placements; // generators already expanded
    bool playersHorse = false;       // the player rides a horse of its own
    bool playersHorseHeld = false;   // which the game holds at the start
    // Range probes: at these times, held pickups along both ladders, from where the player stands.
    std::vector<double> probesAt;
    Ladder townLadder, wildLadder;
    // Add-range probes from the start: unheld pickups and free horses at every whole distance.
    Ladder weaponAddLadder, horseAddLadder;
    std::vector<Window> windows;
    double unloadAt = -1;      // seconds; below zero: at the end
    std::vector<Claim> claims; // what the scenario says a run shows, checked at its end
};

// Reads a scenario from its text; name is the file's path, for the messages and the scenario's
// name. On failure, error says where and why ("name:line: ...").
bool parseScenario(const std::string& text, const std::string& name, Scenario* scenario, std::string* error);

// Reads a scenario file (scenario_file.cpp); the messages name the path.
bool loadScenario(const std::string& path, Scenario* scenario, std::string* error);

// The frame rate at a time: straight lines between points; 60 without any point.
double frameRateAt(const Scenario& scenario, double time);

// ---- the scenarios built into the player (scenarios/*.scn, listed in CMakeLists.txt) ----

struct BuiltIn {
    const char* name;
    const char* text;
};
extern const BuiltIn builtInScenarios[];
extern const int builtInScenarioCount;
// The text of the built-in scenario of that name; nullptr when there is none.
const char* builtInScenario(const char* name);

} // namespace player
