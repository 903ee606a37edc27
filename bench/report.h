// What the bench prints: the table of its rows and the summary line, with the plugin's
// instructions per pass from the table bench/callgrind.py writes.
#pragma once
#include "rows.h"

// Reads the instructions per pass into the rows; false when the file cannot be read.
bool readInstructions(const char* path);
void printTable();
// The summary line; false when a pass allocates or the landmark answers disagree.
bool printSummary();
