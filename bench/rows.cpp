#include "rows.h"

#include <stdio.h>
#include <stdlib.h>

#include "core/entry.h"
#include "core/plugin_state.h"
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sim/sim.h"
#include "sim/things.h"
#include "trackers/landmark_models.h"

std::vector<Row> rows;
LandmarkCount landmarkCount;

namespace {

constexpr int framePeds = 3000, frameObjects = 8000, frameVehicles = 400, framePickups = 300;

int countOf(uint64_t hash) {
    int n = 0;
    for (const sim::Event& event : sim::record())
        if (event.kind == sim::EventKind::Native && event.hash == hash) ++n;
    return n;
}

// ---- settings ----

// The plugin as loaded without a settings file, with the governor reporting the world ready and
// the frame rate healthy, so that every branch of a pass can be taken.
void useDefaultSettings() {
    resetPluginState(nullptr);
    sharedState.frameRateHealthy = true;
    sharedState.worldReady = true;
}

} // namespace

void prepare(const BenchWorld& world) {
    sim::reset();
    sim::setRecording(false);
    install(world);
    useDefaultSettings();
}

void startAll(const std::vector<ScriptFunction>& scripts) {
    for (ScriptFunction script : scripts)
        sim::startScript(script);
}

// One frame of the row's world, as the benchmarks run it.
void frameOf(const Row& row) {
    if (row.frozenClock) sim::setGameTime(frozenGameTime);
    sim::runFrame();
}

void startFloors(Row& row) {
    for (size_t i = 0; i < row.floors.size(); ++i)
        sim::startScript(floorScript(static_cast<int>(i), &row.floors[i]));
}

namespace {

// Records the second frame of what start started (the first makes the stacks and warms the
// landmark set) and makes one program per script of it.
std::vector<FloorProgram> programsOfSecondFrame(Row& row, void (*start)(Row&)) {
    prepare(row.world);
    start(row);
    frameOf(row);
    restoreHeld(row.world);
    sim::setRecording(true);
    sim::clearRecord();
    frameOf(row);
    sim::setRecording(false);
    std::vector<FloorProgram> programs;
    for (size_t script = 0; script < row.scripts.size(); ++script)
        programs.push_back(floorProgramOf(static_cast<int>(script)));
    return programs;
}

bool sameCalls(const FloorProgram& a, const FloorProgram& b) {
    if (a.operations != b.operations || a.words != b.words || a.hashes != b.hashes ||
        a.enumerations.size() != b.enumerations.size())
        return false;
    for (size_t i = 0; i < a.enumerations.size(); ++i) {
        const FloorProgram::Enumeration &x = a.enumerations[i], &y = b.enumerations[i];
        if (x.kind != y.kind || x.handles != y.handles || x.capacity != y.capacity) return false;
    }
    return true;
}

} // namespace

// Records one warm pass of the row and makes its floor from it; then checks that the floor makes
// exactly the calls of the pass, in the same order with the same arguments.
void recordFloor(Row& row) {
    row.floors = programsOfSecondFrame(row, [](Row& r) { startAll(r.scripts); });
    row.nativeCalls = 0;
    for (const FloorProgram& floor : row.floors)
        row.nativeCalls += floor.nativeCalls;
    row.holds = countOf(native::holdCall);
    row.releases =
        countOf(native::objectRelease) + countOf(native::pedRelease) + countOf(native::vehicleRelease);
    if (row.mix == "street of signs") {
        // Every object reaches the held query and the release branch; the model exclusion asks two
        // models of each, and whatever else is asked of models or names is the landmark test's.
        int reached = countOf(native::heldQuery);
        int asked = countOf(native::modelQuery) + countOf(native::nameHash) - 2 * reached;
        landmarkCount.oursPerObject = static_cast<double>(asked) / reached;
    }
    sim::clearRecord();

    std::vector<FloorProgram> replayed = programsOfSecondFrame(row, startFloors);
    sim::clearRecord();
    for (size_t i = 0; i < replayed.size(); ++i) {
        if (!sameCalls(replayed[i], row.floors[i])) {
            fprintf(stderr, "bench: the floor of %s / %s does not make the calls of its pass\n",
                    row.tracker.c_str(), row.mix.c_str());
            exit(1);
        }
    }
}

// ---- the landmark test as first written ----

namespace {

int literalCalls = 0;

int32_t askModel(EntityHandle object) {
    ++literalCalls;
    return callInt(native::modelQuery, object);
}
int32_t askNameHash(const char* name) {
    ++literalCalls;
    return callInt(native::nameHash, name);
}

bool literalIsLandmark(EntityHandle object) {
    return sim::literalLandmarkReading([object] { return askModel(object); }, askNameHash);
}

std::vector<EntityHandle> literalObjects;
std::vector<char> literalAnswers;

void literalScript() {
    for (EntityHandle object : literalObjects)
        literalAnswers.push_back(literalIsLandmark(object) ? 1 : 0);
    for (;;)
        scriptWait(0);
}

} // namespace

// Every object of the street of signs reaches the landmark test in a pass.
void countLiteral(const Row& street) {
    prepare(street.world);
    literalObjects.clear();
    literalAnswers.clear();
    for (const sim::Entity& entity : street.world.entities)
        literalObjects.push_back(entity.handle);
    literalAnswers.reserve(literalObjects.size());
    literalCalls = 0;
    sim::startScript(literalScript);
    sim::runFrame();
    landmarkCount.literalPerObject =
        static_cast<double>(literalCalls) / static_cast<double>(literalObjects.size());
    for (size_t i = 0; i < literalObjects.size(); ++i) {
        uint32_t model = street.world.entities[i].model;
        bool ours = isLandmarkModel(model); // warm: asks nothing
        if ((literalAnswers[i] != 0) != ours || ours != isLandmarkHash(model)) landmarkCount.agree = false;
    }
}

namespace {

void idleScript() {
    for (;;)
        scriptWait(0);
}

Row trackerRow(const char* tracker, const char* mix, ScriptFunction script, sim::Pool kind, Mix layout,
               Horses horses = {}) {
    Row row;
    row.tracker = tracker;
    row.mix = mix;
    row.scripts = {script};
    row.world = worldOf(kind, layout, passEntities, horses);
    row.entities = passEntities;
    return row;
}

} // namespace

void buildRows() {
    struct Tracker {
        const char* name;
        ScriptFunction script;
        sim::Pool kind;
        Horses horses;
    };
    const Tracker trackers[] = {
        {"weapons", weaponTracker, sim::Pool::Pickup, {}},
        {"corpses", corpseTracker, sim::Pool::Ped, {}},
        {"objects", objectTracker, sim::Pool::Object, {}},
        {"vehicles", vehicleTracker, sim::Pool::Vehicle, {}},
        {"living horses", horseTracker, sim::Pool::Ped, {4, 3}},
    };
    for (const Tracker& t : trackers) {
        rows.push_back(trackerRow(t.name, "quiet wilderness", t.script, t.kind, Mix::Quiet, t.horses));
        rows.push_back(trackerRow(t.name, "busy scene", t.script, t.kind, Mix::Busy, t.horses));
        rows.push_back(trackerRow(t.name, "town, all held", t.script, t.kind, Mix::Town, t.horses));
        if (t.kind == sim::Pool::Object)
            rows.push_back(trackerRow(t.name, "street of signs", t.script, t.kind, Mix::Street, t.horses));
    }

    // What every row's frame costs besides its script's calls: the scheduler and the world's
    // per-frame upkeep.
    Row idle = trackerRow("host alone", "a script that only waits; 30000 objects", idleScript,
                          sim::Pool::Object, Mix::Quiet);
    rows.push_back(std::move(idle));

    Row frame;
    frame.tracker = "whole frame";
    frame.mix = "busy: 3000 peds, 8000 objects, 400 vehicles, 300 pickups";
    // The entry registers the six scripts; these are the same functions in the same order.
    frame.scripts = {objectTracker,  corpseTracker, weaponTracker,
                     vehicleTracker, horseTracker,  governorThread};
    frame.world = frameWorld(framePeds, frameObjects, frameVehicles, framePickups);
    frame.entities = framePeds + frameObjects + frameVehicles + framePickups;
    frame.frozenClock = true;
    rows.push_back(std::move(frame));
}

// The entry registers exactly the scripts the whole-frame row starts.
bool entryMatchesFrameRow() {
    sim::reset();
    sim::setRecording(false);
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    const std::vector<ScriptFunction>& expected = rows.back().scripts;
    bool same = sim::scripts().size() == expected.size();
    for (size_t i = 0; same && i < expected.size(); ++i)
        same = sim::scripts()[i].function == expected[i];
    sim::reset();
    return same;
}
