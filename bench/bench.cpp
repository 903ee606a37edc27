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
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "allocation_counter.h"
#include "instructions.h"
#include "report.h"
#include "rows.h"

namespace {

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

    bool sound = printSummary();
    if (smoke && !sound) return 1;
    return 0;
}
