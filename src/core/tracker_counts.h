// What each tracker has held and released since load. Each row is written by its own tracker's
// thread alone; the governor reads them for the record of the game, one pass old, as the trackers
// read SharedState.
#pragma once
#include <stdint.h>

struct TrackerCounts {
    uint32_t holds;
    uint32_t releases;
};

// The record's order of the categories.
enum TrackedCategory { TrackedObjects, TrackedWeapons, TrackedCorpses, TrackedVehicles, TrackedHorses };
constexpr int trackedCategoryCount = TrackedHorses + 1;

extern TrackerCounts trackerCounts[trackedCategoryCount];
