// The plugin's five tracking categories as the stand-in world sees them: what each tracker lists,
// how near it holds, how it releases and which of the builder's things it keeps. One row each, in
// the order the timeline and the chart show them; `script` is the tracker's place in the plugin's
// roster (core/roster.h). The tests, the soak's oracle and the player read them here.
#pragma once
#include <stdint.h>

#include "core/shared_state.h"
#include "sim.h"
#include "things.h"

namespace sim {

enum Category { HeldObjects, HeldWeapons, HeldCorpses, HeldVehicles, HeldHorses };
constexpr int categoryCount = HeldHorses + 1;

struct CategoryRow {
    const char* name;           // "objects": the timeline's and the chart's name
    const char* tracker;        // "object tracker"
    int script;                 // its index in the roster
    Pool enumerated;            // what its enumerator lists
    uint64_t release;           // the native its sweep releases with
    bool horseAddRange;         // held within Add_To_Tracking_Range_Living_Horses, not Add_To_Tracking_Range
    bool SharedState::*tracked; // its Track_ flag
    ThingKind things[2];        // the builder's kinds it keeps; ThingKind::Count for none
};

extern const CategoryRow categoryRows[categoryCount];

// The category that keeps a thing of this kind; categoryCount for people and the player's horse.
int categoryOf(ThingKind kind);
// The category of the tracker at this place in the roster; categoryCount for the governor.
int categoryOfScript(int script);

} // namespace sim
