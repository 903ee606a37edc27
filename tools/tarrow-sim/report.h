// The outputs of a run: the timeline CSV, the chart over time and the map at one moment (SVG).
#pragma once
#include <string>

#include "chart.h"
#include "map.h"
#include "simulation.h"

namespace tarrowsim {

// The CSV's columns, in order.
extern const char timelineHeader[];

std::string timelineCsv(const SimulationRun& run);
// False, with error set, when the file cannot be written.
bool writeTimeline(const std::string& path, const SimulationRun& run, std::string* error);

} // namespace tarrowsim
