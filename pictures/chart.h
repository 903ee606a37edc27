// The chart of a run over time: the frame rate and the plugin's FPS line, the verdict and world
// readiness as strips, the live deletion ranges, and the held counts per category.
#pragma once
#include <string>

#include "player/scenario.h"
#include "run.h"

namespace tarrowsim {

// With scaleWith, the scales hold both runs, so that two charts of one ride with two settings
// files compare at a glance.
std::string chartSvg(const Scenario& scenario, const SimulationRun& run,
                     const SimulationRun* scaleWith = nullptr);
// False, with error set, when the file cannot be written.
bool writeChart(const std::string& path, const Scenario& scenario, const SimulationRun& run,
                std::string* error);

} // namespace tarrowsim
