#include "instructions.h"

#include <stdio.h>
#include <valgrind/callgrind.h>

#include <regex>

#include "rows.h"
#include "sim/sim.h"

namespace {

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

} // namespace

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
