// A scenario for tarrow-sim: the world, the player's path and what the game does over time.
// The text format is described in SCENARIOS.md.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace tarrowsim {

// What a scenario entity is in the game's world; it decides the entity's kind and its answers.
enum class EntityType { Object, Landmark, Weapon, Corpse, Person, Horse, Wagon };
const char* entityTypeName(EntityType type);
bool entityTypeFromName(const std::string& name, EntityType* type);

struct ScenarioEntity {
    EntityType type;
    float x, y;
    double appearAt = 0; // seconds: the entity is in the world from then on
    bool excluded = false;
};

struct TownArea {
    std::string name;
    float x, y, radius;
};

struct Waypoint {
    double time; // seconds
    float x, y;
};

struct FrameRatePoint {
    double time; // seconds
    double fps;
};

struct Phase {
    double from, to; // seconds, [from, to)
    bool paused;     // guard phases: the readiness native answers nonzero, so the trackers sleep
};

struct Scenario {
    std::string name; // the file's name without folder and extension
    double duration = 60;
    uint64_t seed = 1;
    double mapAt = -1; // seconds; below zero: the end of the run
    bool hasMapArea = false;
    double mapArea[4] = {0, 0, 0, 0}; // x1 y1 x2 y2: the corners of the ground the map shows
    float cleanupDistance = 0;
    double cleanupSeconds = 0;
    std::vector<TownArea> towns;
    std::vector<Waypoint> path;
    std::vector<FrameRatePoint> frameRate;
    std::vector<Phase> loading;
    std::vector<Phase> guard;
    std::vector<ScenarioEntity> entities; // generators already expanded
};

// Reads a scenario file; on failure, error says where and why ("file:line: ...").
bool loadScenario(const std::string& path, Scenario* scenario, std::string* error);
bool parseScenario(const std::string& text, const std::string& name, Scenario* scenario, std::string* error);

// The player's position at a time: straight lines between waypoints, standing still before the
// first and after the last.
void playerPositionAt(const Scenario& scenario, double time, float* x, float* y);
// The frame rate at a time: straight lines between points; 60 without any point.
double frameRateAt(const Scenario& scenario, double time);
bool inPhase(const std::vector<Phase>& phases, double time, const Phase** which = nullptr);

} // namespace tarrowsim
