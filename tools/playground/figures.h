// The main figures of a run in words, for the playground's page: what the governor did with the
// ranges and what each category kept and handed back.
#pragma once
#include <string>
#include <vector>

#include "simulation.h"

namespace tarrowsim {

std::vector<std::string> runFigures(const Scenario& scenario, const SimulationRun& run);

} // namespace tarrowsim
