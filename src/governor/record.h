// The record of a game: KelmTarrow.log beside KelmTarrow.ini, what the governor saw and the
// trackers did, a line a minute, so that it outlives the game (its format: docs/RECORD.md).
// Written by the governor's thread alone. Every line goes to the file whole, at once; the first
// failure (no file, a full disk) ends the record for the load, silently, and the cap ends it with
// a last line that says so.
#pragma once
#include <stdint.h>

constexpr int recordFormatVersion = 1;
constexpr int32_t recordCap = 1 << 20; // bytes, the last line included
constexpr int recordSecondsPerLine = 60;

// Before the governor's first pass: opens the file and writes the first lines (the load's time is
// still in secondStamp then).
void recordStart();
// At each evaluation: the count, whether it was judged good, and the calendar seconds it spans.
void recordSecond(int32_t count, bool good, int64_t elapsed);
// At the end of each pass, loading or not (worldReady as the pass left it).
void recordPass(bool loading);

// As at load: no file, nothing counted. For the tests and the runners; the shipped module loads once.
void resetRecordState();
