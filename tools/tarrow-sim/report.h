// The outputs of a run: the timeline CSV, the chart over time and the map at one moment (SVG).
#pragma once
#include <string>

#include "scenario.h"
#include "simulation.h"

namespace tarrowsim {

// The CSV's columns, in order.
extern const char timelineHeader[];

// Each returns false, with error set, when the file cannot be written.
bool writeTimeline(const std::string& path, const SimulationRun& run, std::string* error);
bool writeChart(const std::string& path, const Scenario& scenario, const SimulationRun& run,
                std::string* error);
bool writeMap(const std::string& path, const Scenario& scenario, const SimulationRun& run,
              std::string* error);

} // namespace tarrowsim
