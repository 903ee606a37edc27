// What a pass costs against its floor (the same calls replayed with nothing decided in between),
// the landmark test's calls against its literal reading, heap allocations per pass, and a whole
// frame of all six scripts. Prints one table and a summary line.
//
//   tarrow_bench [--repetitions=N] [--min-time=SECONDS] [--smoke] [--instructions=FILE]
//                [Google Benchmark flags]
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no
//       tarrow_bench --count-instructions [--rows=REGEX]
//   tarrow_bench --list-rows
//
// --smoke: one short repetition; exits 1 if a pass allocates or the landmark answers disagree.
// --instructions: the plugin's instructions per pass, as bench/callgrind.py writes them, for the
// table and the summary line.
// --count-instructions: no timing; under callgrind, collects a few warm passes of each row (of
// those whose "tracker / mix" matches --rows) and dumps each pass on its own, for
// bench/callgrind.py to read. --list-rows: the rows' names, "tracker / mix", one a line.
// Whatever the mode, it stops at once if a floor does not make exactly the calls of its pass.
#include <benchmark/benchmark.h>
#include <ctype.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/things.h"
#include "core/entry.h"
#include "core/plugin_state.h"
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "trackers/landmark_models.h"
#include "allocation_counter.h"
#include "floor.h"
#include "worlds.h"

namespace {

constexpr int passEntities = 30000;
constexpr int framePeds = 3000, frameObjects = 8000, frameVehicles = 400, framePickups = 300;
constexpr int32_t frozenGameTime = 600000; // the whole frame runs at one game time, so no timer fires

// ---- settings ----

// The plugin as loaded without a settings file, with the governor reporting the world ready and
// the frame rate healthy, so that every branch of a pass can be taken.
void useDefaultSettings() {
    resetPluginState(nullptr);
    sharedState.frameRateHealthy = true;
    sharedState.worldReady = true;
}

void prepare(const BenchWorld& world) {
    sim::reset();
    sim::setRecording(false);
    install(world);
    useDefaultSettings();
}

// ---- what is measured ----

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

std::vector<Row> rows;

int countOf(uint64_t hash) {
    int n = 0;
    for (const sim::Event& event : sim::record())
        if (event.kind == sim::EventKind::Native && event.hash == hash) ++n;
    return n;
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

struct LandmarkCount {
    double oursPerObject = -1;
    double literalPerObject = -1;
    bool agree = true;
} landmarkCount;

void startFloors(Row& row) {
    for (size_t i = 0; i < row.floors.size(); ++i)
        sim::startScript(floorScript(static_cast<int>(i), &row.floors[i]));
}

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

// ---- benchmarks ----

enum class Side { Pass, Floor };

[[gnu::noinline]] void timeSide(benchmark::State& state, Row& row, Side side, size_t repetition) {
    prepare(row.world);
    if (side == Side::Pass) {
        startAll(row.scripts);
    } else {
        startFloors(row);
    }
    frameOf(row);
    restoreHeld(row.world);
    int64_t most = 0;
    for (auto _ : state) {
        if (row.frozenClock) sim::setGameTime(frozenGameTime);
        allocations::begin();
        sim::runFrame();
        most = std::max(most, allocations::end());
        state.PauseTiming();
        restoreHeld(row.world);
        state.ResumeTiming();
    }
    int64_t& allocationsSeen = side == Side::Pass ? row.passAllocations : row.floorAllocations;
    allocationsSeen = std::max(allocationsSeen, most);
    state.counters["row"] = static_cast<double>(&row - rows.data());
    state.counters["side"] = side == Side::Pass ? 0 : 1;
    state.counters["repetition"] = static_cast<double>(repetition);
}

// Collects the runs instead of printing them: the table comes at the end.
class Collector : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            Row& row = rows[static_cast<size_t>(run.counters.at("row").value)];
            // Processor time of the one thread: a moment that another process took is not ours.
            double ns = run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            (run.counters.at("side").value == 0 ? row.passNs : row.floorNs).push_back(ns);
        }
    }
};

double median(std::vector<double> values);

// Pass and floor run one after the other in every repetition, so each repetition's ratio compares
// the two under the same conditions; the median of those ratios is the row's.
double ratioOf(const Row& row) {
    std::vector<double> ratios;
    for (size_t i = 0; i < row.passNs.size() && i < row.floorNs.size(); ++i)
        ratios.push_back(row.passNs[i] / row.floorNs[i]);
    return median(ratios);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string cpuModel() {
    FILE* file = fopen("/proc/cpuinfo", "r");
    if (file == nullptr) return "unknown";
    char line[512];
    std::string model = "unknown";
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, "model name", 10) == 0) {
            const char* colon = strchr(line, ':');
            if (colon) {
                model = colon + 2;
                while (!model.empty() && (model.back() == '\n' || model.back() == ' '))
                    model.pop_back();
            }
            break;
        }
    }
    fclose(file);
    return model;
}

void idleScript() {
    for (;;)
        scriptWait(0);
}

Row trackerRow(const char* tracker, const char* mix, ScriptFunction script, sim::Kind kind, Mix layout,
               Horses horses = {}) {
    Row row;
    row.tracker = tracker;
    row.mix = mix;
    row.scripts = {script};
    row.world = worldOf(kind, layout, passEntities, horses);
    row.entities = passEntities;
    return row;
}

void buildRows() {
    struct Tracker {
        const char* name;
        ScriptFunction script;
        sim::Kind kind;
        Horses horses;
    };
    const Tracker trackers[] = {
        {"weapons", weaponTracker, sim::Kind::Pickup, {}},
        {"corpses", corpseTracker, sim::Kind::Ped, {}},
        {"objects", objectTracker, sim::Kind::Object, {}},
        {"vehicles", vehicleTracker, sim::Kind::Vehicle, {}},
        {"living horses", horseTracker, sim::Kind::Ped, {4, 3}},
    };
    for (const Tracker& t : trackers) {
        rows.push_back(trackerRow(t.name, "quiet wilderness", t.script, t.kind, Mix::Quiet, t.horses));
        rows.push_back(trackerRow(t.name, "busy scene", t.script, t.kind, Mix::Busy, t.horses));
        rows.push_back(trackerRow(t.name, "town, all held", t.script, t.kind, Mix::Town, t.horses));
        if (t.kind == sim::Kind::Object)
            rows.push_back(trackerRow(t.name, "street of signs", t.script, t.kind, Mix::Street, t.horses));
    }

    // What every row's frame costs besides its script's calls: the scheduler and the world's
    // per-frame upkeep.
    Row idle = trackerRow("host alone", "a script that only waits; 30000 objects", idleScript,
                          sim::Kind::Object, Mix::Quiet);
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

// The plugin's instructions per entity and per native call, or empty cells when not counted.
std::string instructionCells(const Row& row) {
    if (row.pluginInstructions < 0) return " | ";
    char cells[64];
    int n =
        snprintf(cells, sizeof cells, "%.1f | ", static_cast<double>(row.pluginInstructions) / row.entities);
    if (row.nativeCalls > 0)
        snprintf(cells + n, sizeof cells - n, "%.1f",
                 static_cast<double>(row.pluginInstructions) / row.nativeCalls);
    return cells;
}

void printTable() {
    printf("| tracker | mix | entities | calls/entity | ns/entity | floor ns/entity | pass/floor | "
           "allocations/pass (plugin, host) | holds, releases/pass | calls/pass | ms/pass | "
           "plugin instructions/entity | plugin instructions/call |\n");
    printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const Row& row : rows) {
        if (row.passNs.empty() || row.floorNs.empty()) continue; // filtered out
        double pass = median(row.passNs), floor = median(row.floorNs);
        printf("| %s | %s | %d | %.2f | %.1f | %.1f | %.3f | %lld, %lld | %d, %d | %d | %.3f | %s |\n",
               row.tracker.c_str(), row.mix.c_str(), row.entities,
               static_cast<double>(row.nativeCalls) / row.entities, pass / row.entities, floor / row.entities,
               ratioOf(row), static_cast<long long>(row.passAllocations - row.floorAllocations),
               static_cast<long long>(row.floorAllocations), row.holds, row.releases, row.nativeCalls,
               pass / 1e6, instructionCells(row).c_str());
    }
    printf("| objects | street of signs: landmark test, warm, ours | %d | %.2f | | | | | | | | | |\n",
           passEntities, landmarkCount.oursPerObject);
    printf("| objects | street of signs: landmark test, literal reading | %d | %.2f | | | | | | | | | |\n",
           passEntities, landmarkCount.literalPerObject);
}

// ---- the plugin's instructions, under callgrind ----

constexpr int countedPasses = 2; // the counts are exact: two passes show that they repeat

int nativeCallsRecorded() {
    int n = 0;
    for (const sim::Event& event : sim::record())
        if (event.kind == sim::EventKind::Native) ++n;
    return n;
}

// Collects only the row's warm passes, one dump each (the host's frame included: the dumps' reader
// keeps the plugin's part). Prints the row's line for the reader: index, tracker, mix, entities,
// native calls per pass, passes.
void countInstructions(Row& row, size_t index) {
    prepare(row.world);
    startAll(row.scripts);
    frameOf(row); // makes the stacks and warms the landmark set
    restoreHeld(row.world);
    sim::setRecording(true);
    sim::clearRecord();
    frameOf(row);
    int calls = nativeCallsRecorded();
    sim::setRecording(false);
    sim::clearRecord();
    restoreHeld(row.world);

    CALLGRIND_START_INSTRUMENTATION;
    for (int pass = 0; pass < countedPasses; ++pass) {
        if (row.frozenClock) sim::setGameTime(frozenGameTime);
        CALLGRIND_TOGGLE_COLLECT;
        sim::runFrame();
        CALLGRIND_TOGGLE_COLLECT;
        char label[64];
        snprintf(label, sizeof label, "row %zu pass %d", index, pass);
        CALLGRIND_DUMP_STATS_AT(label);
        restoreHeld(row.world);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    printf("row\t%zu\t%s\t%s\t%d\t%d\t%d\n", index, row.tracker.c_str(), row.mix.c_str(), row.entities, calls,
           countedPasses);
    fflush(stdout);
}

int countAllInstructions(const char* rowPattern) {
    if (!RUNNING_ON_VALGRIND) {
        fprintf(stderr, "bench: --count-instructions runs under callgrind; see bench/callgrind.py\n");
        return 2;
    }
    std::regex pattern;
    try {
        pattern = std::regex(rowPattern);
    } catch (const std::regex_error& error) {
        fprintf(stderr, "bench: --rows=%s is not a regular expression: %s\n", rowPattern, error.what());
        return 2;
    }
    int counted = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!std::regex_search(rows[i].name(), pattern)) continue;
        countInstructions(rows[i], i);
        ++counted;
    }
    if (counted == 0) {
        fprintf(stderr, "bench: no row matches --rows=%s\n", rowPattern);
        return 2;
    }
    return 0;
}

// Reads the table that bench/callgrind.py writes: | tracker | mix | entities | calls/pass |
// instructions/pass | ... |, after a header and a rule.
bool readInstructions(const char* path) {
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        fprintf(stderr, "bench: cannot read %s\n", path);
        return false;
    }
    char line[512];
    while (fgets(line, sizeof line, file)) {
        std::vector<std::string> cells;
        std::string cell;
        for (const char* c = line; *c && *c != '\n'; ++c) {
            if (*c != '|') {
                cell += *c;
                continue;
            }
            size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        }
        // cells[0] is what stands before the first bar
        if (cells.size() < 6 || cells[0] != "" || cells[5].empty() || !isdigit(cells[5][0])) continue;
        for (Row& row : rows)
            if (row.tracker == cells[1] && row.mix == cells[2]) {
                row.countedCalls = atoi(cells[4].c_str());
                row.pluginInstructions = atoll(cells[5].c_str());
            }
    }
    fclose(file);
    return true;
}

} // namespace

void usage() {
    fprintf(stderr, "usage: tarrow_bench [--repetitions=N] [--min-time=SECONDS] [--smoke] "
                    "[--instructions=FILE] [--count-instructions [--rows=REGEX]] [--list-rows] "
                    "[Google Benchmark flags]\n");
}

int main(int argc, char** argv) {
    int repetitions = 15;
    double minTime = 0.05;
    bool smoke = false, countMode = false, listMode = false;
    const char* instructionsPath = nullptr;
    const char* rowPattern = "";
    benchmark::Initialize(&argc, argv); // takes its --benchmark_ flags out of argv
    static const option options[] = {
        {"repetitions", required_argument, nullptr, 'r'},
        {"min-time", required_argument, nullptr, 't'},
        {"smoke", no_argument, nullptr, 's'},
        {"instructions", required_argument, nullptr, 'i'},
        {"count-instructions", no_argument, nullptr, 'c'},
        {"rows", required_argument, nullptr, 'w'},
        {"list-rows", no_argument, nullptr, 'l'},
        {nullptr, 0, nullptr, 0},
    };
    for (int option; (option = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        switch (option) {
        case 'r':
            repetitions = std::max(1, atoi(optarg));
            break;
        case 't':
            minTime = atof(optarg);
            break;
        case 's':
            smoke = true;
            break;
        case 'i':
            instructionsPath = optarg;
            break;
        case 'c':
            countMode = true;
            break;
        case 'w':
            rowPattern = optarg;
            break;
        case 'l':
            listMode = true;
            break;
        default:
            usage();
            return 2;
        }
    }
    if (optind < argc) {
        usage();
        return 2;
    }

    buildRows();
    if (listMode) {
        for (const Row& row : rows)
            printf("%s\n", row.name().c_str());
        return 0;
    }
    if (countMode) return countAllInstructions(rowPattern);
    if (instructionsPath && !readInstructions(instructionsPath)) return 2;
    if (!entryMatchesFrameRow()) {
        fprintf(stderr, "bench: the entry no longer registers the whole frame's scripts\n");
        return 1;
    }
    for (Row& row : rows)
        recordFloor(row);
    for (const Row& row : rows)
        if (row.mix == "street of signs") countLiteral(row);

    for (int repetition = 0; repetition < (smoke ? 1 : repetitions); ++repetition) {
        for (Row& row : rows) {
            for (Side side : {Side::Pass, Side::Floor}) {
                std::string name = row.tracker + "/" + row.mix + (side == Side::Pass ? "/pass" : "/floor");
                benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
                    name.c_str(), [&row, side, repetition](benchmark::State& state) {
                        timeSide(state, row, side, static_cast<size_t>(repetition));
                    });
                b->Unit(benchmark::kMillisecond);
                if (smoke) {
                    b->Iterations(2);
                } else {
                    b->MinTime(minTime);
                }
            }
        }
    }
    fprintf(stderr, "bench: %zu rows, %d repetitions of pass and floor each...\n", rows.size(),
            smoke ? 1 : repetitions);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    printf("Machine: %ld CPUs (nproc), %s\n\n", sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
    printTable();

    double worst = 0;
    int64_t allocationsPerPass = 0;
    for (const Row& row : rows) {
        if (!row.passNs.empty() && !row.floorNs.empty()) worst = std::max(worst, ratioOf(row));
        allocationsPerPass = std::max(allocationsPerPass, row.passAllocations - row.floorAllocations);
    }
    // The most the plugin spends on one native call, over the rows that make any.
    double instructionsPerCall = -1;
    for (const Row& row : rows) {
        if (row.pluginInstructions < 0 || row.nativeCalls == 0) continue;
        if (row.countedCalls != row.nativeCalls)
            printf(
                "\nbench: the instructions of %s were counted over %d calls per pass; this build makes %d\n",
                row.name().c_str(), row.countedCalls, row.nativeCalls);
        instructionsPerCall =
            std::max(instructionsPerCall, static_cast<double>(row.pluginInstructions) / row.nativeCalls);
    }
    char perCall[32] = "not counted";
    if (instructionsPerCall >= 0) snprintf(perCall, sizeof perCall, "%.1f", instructionsPerCall);
    if (!landmarkCount.agree) printf("\nbench: the literal landmark test and ours disagree\n");
    printf("\nbench: worst pass/floor ratio %.3f; landmark calls per object warm %.2f, literal %.2f; heap "
           "allocations per pass %lld; plugin instructions per native call %s\n",
           worst, landmarkCount.oursPerObject, landmarkCount.literalPerObject,
           static_cast<long long>(allocationsPerPass), perCall);
    if (smoke && (allocationsPerPass != 0 || !landmarkCount.agree)) return 1;
    return 0;
}
