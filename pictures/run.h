// A run of a scenario as tarrow-sim's reports and pictures show it: the settings it was played
// with, the samples over time, the map's moment and the things at the end.
#pragma once
#include <vector>

#include "core/shared_state.h"
#include "player/player.h"

namespace tarrowsim {

using player::Fate;
using player::loadScenario;
using player::Observer;
using player::Sample;
using player::Scenario;
using player::Snapshot;
using player::ThingRun;
using sim::categoryCount;
using sim::categoryRows;

struct SimulationRun {
    SharedState settings;        // as the plugin read them: the settings the run was played with
    std::vector<Sample> samples; // every sampleMilliseconds, from 0 to the duration
    Snapshot snapshot;
    std::vector<ThingRun> final; // at the end of the run
    int frames = 0;
};

} // namespace tarrowsim
