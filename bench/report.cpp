/*
 * Reduces the samples collected in the rows to medians and prints them as a Markdown table
 * followed by a summary line. readInstructions is the optional first step: it copies instruction
 * counts from a file into the matching rows, and rows it does not reach show empty cells.
 * printSummary prints the machine, calls printTable, then finds the worst figures over the rows.
 * Its result depends on allocations and landmark agreement alone, not on the timings.
 */
#include "report.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Declared ahead because ratioOf uses it before its definition.
double median(std::vector<double> values);

// Pass and floor run one after the other in every repetition, so each repetition's ratio compares
// the two under the same conditions; the median of those ratios is the row's.
double ratioOf(const Row& row) {
    std::vector<double> ratios;
    // Sample i of the pass goes with sample i of the floor, and a surplus on either side is left
    // out. Passes 6, 9, 8 over floors 3, 3, 4 give 2, 3, 2 and so a ratio of 2, where dividing the
    // medians would give 2.67.
    for (size_t i = 0; i < row.passNs.size() && i < row.floorNs.size(); ++i)
        ratios.push_back(row.passNs[i] / row.floorNs[i]);
    return median(ratios);
}

// Takes a copy, because sorting the row's own samples would break the pairing that ratioOf relies
// on. An even count averages the middle two: 1, 2, 4, 10 gives 3. No samples give 0.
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
                // Skips the colon and the space after it; the loop then trims the newline that
                // fgets keeps.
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

// The plugin's instructions per entity and per native call, or empty cells when not counted.
std::string instructionCells(const Row& row) {
    // A negative count means not counted. The lone bar makes two empty cells, as the caller prints
    // the outer bars.
    if (row.pluginInstructions < 0) return " | ";
    char cells[64];
    // n is the length of the first cell and its bar, so the second cell is written right behind
    // them. A row without native calls leaves that cell empty instead of dividing by zero.
    int n =
        snprintf(cells, sizeof cells, "%.1f | ", static_cast<double>(row.pluginInstructions) / row.entities);
    if (row.nativeCalls > 0)
        snprintf(cells + n, sizeof cells - n, "%.1f",
                 static_cast<double>(row.pluginInstructions) / row.nativeCalls);
    return cells;
}

} // namespace

void printTable() {
    printf("| tracker | mix | entities | calls/entity | ns/entity | floor ns/entity | pass/floor | "
           "allocations/pass (plugin, host) | holds, releases/pass | calls/pass | ms/pass | "
           "plugin instructions/entity | plugin instructions/call |\n");
    printf("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const Row& row : rows) {
        if (row.passNs.empty() || row.floorNs.empty()) continue; // filtered out
        double pass = median(row.passNs), floor = median(row.floorNs);
        // The pass/floor column is the median of paired ratios, so it can differ from the quotient
        // of the two ns columns. The plugin's allocations are what the pass makes beyond its
        // floor, which runs through the same host.
        printf("| %s | %s | %d | %.2f | %.1f | %.1f | %.3f | %lld, %lld | %d, %d | %d | %.3f | %s |\n",
               row.tracker.c_str(), row.mix.c_str(), row.entities,
               static_cast<double>(row.nativeCalls) / row.entities, pass / row.entities, floor / row.entities,
               ratioOf(row), static_cast<long long>(row.passAllocations - row.floorAllocations),
               static_cast<long long>(row.floorAllocations), row.holds, row.releases, row.nativeCalls,
               pass / 1e6, instructionCells(row).c_str());
    }
    // The landmark lines fill four columns and leave nine blank, to match the header's thirteen.
    printf("| objects | street of signs: landmark test, warm, ours | %d | %.2f | | | | | | | | | |\n",
           passEntities, landmarkCount.oursPerObject);
    printf("| objects | street of signs: landmark test, literal reading | %d | %.2f | | | | | | | | | |\n",
           passEntities, landmarkCount.literalPerObject);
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
        // Each bar closes a cell, and text after the last bar is dropped. "| a | b | 10 | 20 |
        // 3000 |" gives six cells: an empty one, a, b, 10, 20 and 3000.
        for (const char* c = line; *c && *c != '\n'; ++c) {
            if (*c != '|') {
                cell += *c;
                continue;
            }
            // A cell of spaces alone has no first character to find and becomes empty.
            size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        }
        // cells[0] is what stands before the first bar
        if (cells.size() < 6 || cells[0] != "" || cells[5].empty() || !isdigit(cells[5][0])) continue;
        // The header and the rule have been skipped by now, as their sixth cell does not start
        // with a digit. Tracker and mix must match exactly; a line that fits no row changes
        // nothing.
        for (Row& row : rows)
            if (row.tracker == cells[1] && row.mix == cells[2]) {
                row.countedCalls = atoi(cells[4].c_str());
                row.pluginInstructions = atoll(cells[5].c_str());
            }
    }
    fclose(file);
    // True says that the file was opened and read, not that any row was matched.
    return true;
}

bool printSummary() {
    printf("Machine: %ld CPUs (nproc), %s\n\n", sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
    printTable();

    // Both maxima start at zero, so a pass that allocates less than its floor cannot hide another
    // row's excess or bring the figure below zero.
    double worst = 0;
    int64_t allocationsPerPass = 0;
    for (const Row& row : rows) {
        if (!row.passNs.empty() && !row.floorNs.empty()) worst = std::max(worst, ratioOf(row));
        allocationsPerPass = std::max(allocationsPerPass, row.passAllocations - row.floorAllocations);
    }
    // The most the plugin spends on one native call, over the rows that make any.
    double instructionsPerCall = -1;
    // Rows without a count or without native calls are passed over; if none remain, the -1
    // survives and the summary says "not counted".
    for (const Row& row : rows) {
        if (row.pluginInstructions < 0 || row.nativeCalls == 0) continue;
        // A mismatch suggests that the file belongs to another build. It is only reported: the
        // quotient still divides by the calls of this build.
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
    return allocationsPerPass == 0 && landmarkCount.agree;
}
