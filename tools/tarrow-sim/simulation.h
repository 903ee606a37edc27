// Runs a scenario: the plugin's six script threads in the stand-in host's world, frame by frame and
// as fast as the machine allows, with the frame rate made by the frame times and the calendar clock.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "scenario.h"

namespace tarrowsim {

// The categories of the held counts, as the plugin's trackers name them.
enum Category { HeldObjects, HeldWeapons, HeldCorpses, HeldVehicles, HeldHorses, CategoryCount };
extern const char* const categoryNames[CategoryCount]; // "objects", "weapons", ...
// The category an entity of this type is held in; categoryCount for people, whom nothing holds.
int categoryOf(EntityType type);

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
    int held[CategoryCount];
    float playerX, playerY;
};

enum class Fate { NotYetThere, Held, Released, Cleared, NearNeverHeld, NeverNear };
const char* fateName(Fate fate);

// What happened to one entity of the scenario up to a moment.
struct EntityStory {
    bool appeared = false;
    bool held = false; // now
    bool everHeld = false;
    bool everNear = false; // within its add range of the player at the end of some frame
    bool cleared = false;  // by the game's cleanup
    Fate fate() const;
};

// The moment the map shows.
struct Snapshot {
    double time = 0;
    float playerX = 0, playerY = 0;
    int townRange = 0, wildernessRange = 0;
    std::vector<EntityStory> entities; // parallel to the scenario's entities
};

struct Settings {
    bool track[CategoryCount];
    int addRange, horseAddRange;
    int townCeiling, wildernessCeiling;
    bool governorEnabled;
    int lowestAcceptableFps;
};

struct SimulationRun {
    Settings settings;
    std::vector<Sample> samples; // every tenth of a second, from 0 to the duration
    Snapshot snapshot;
    std::vector<EntityStory> final; // at the end of the run
    int frames = 0;
};

struct Observer {
    std::function<void(const Sample&)> sample; // after each row is taken, the world as it was
    std::function<void(double done)> progress; // from 0 to 1, about a hundred times
    // With each row, the map's state at its time: what the map would show at --map-at that time.
    std::function<void(const Snapshot&)> moment;
};

// Loads the settings from settingsPath (empty: no file, so the defaults) as the plugin does, then
// runs the scenario from a fresh world. The map shows mapAt seconds (below zero: the end). False,
// with error set, only when the settings cannot be loaded.
bool runScenario(const Scenario& scenario, const std::string& settingsPath, double mapAt,
                 const Observer& observer, SimulationRun* run, std::string* error);

} // namespace tarrowsim
