// The bench's rows: one pass of one tracker (or the host alone, or a whole frame) over a world of
// the stand-in host, each with its floor, the same calls replayed with nothing decided in between.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/script_host.h"
#include "floor.h"
#include "worlds.h"

constexpr int passEntities = 30000;
constexpr int32_t frozenGameTime = 600000; // the whole frame runs at one game time, so no timer fires

struct Row {
    std::string tracker;
    std::string mix;
    std::vector<ScriptFunction> scripts; // started in this order; one for a tracker's pass
    BenchWorld world;
    int entities = 0;
    bool frozenClock = false;
    std::vector<FloorProgram> floors; // one per script
    int nativeCalls = 0;              // per pass
    int holds = 0, releases = 0;      // per pass
    // results, per repetition
    std::vector<double> passNs, floorNs;
    int64_t passAllocations = 0, floorAllocations = 0; // the most seen in any one pass
    int64_t pluginInstructions = -1;                   // per pass, from --instructions; -1: not counted
    int countedCalls = 0;                              // native calls per pass where they were counted

    std::string name() const { return tracker + " / " + mix; }
};

extern std::vector<Row> rows; // the whole frame's last

// What the landmark test asks per object of the street of signs: ours, warm, and the literal reading.
struct LandmarkCount {
    double oursPerObject = -1;
    double literalPerObject = -1;
    bool agree = true;
};
extern LandmarkCount landmarkCount;

void buildRows();
// After sim::reset(): the row's world in the stand-in world and the plugin loaded, ready to track.
void prepare(const BenchWorld& world);
void startAll(const std::vector<ScriptFunction>& scripts);
void startFloors(Row& row);
// One frame of the row's world, as the benchmarks run it.
void frameOf(const Row& row);
// Records one warm pass of the row and makes its floor from it; stops the bench when the floor does
// not make exactly the calls of the pass.
void recordFloor(Row& row);
// The literal landmark test's calls per object of the street of signs, and whether it agrees with ours.
void countLiteral(const Row& street);
// The entry registers exactly the scripts the whole-frame row starts.
bool entryMatchesFrameRow();
