// The map of a run at one moment: top-down, north up, with the towns, the player's path, the ranges
// around the player and every entity of the scenario by kind and fate.
#pragma once
#include <string>

#include "player/scenario.h"
#include "run.h"

namespace tarrowsim {

std::string mapSvg(const Scenario& scenario, const SimulationRun& run);
// False, with error set, when the file cannot be written.
bool writeMap(const std::string& path, const Scenario& scenario, const SimulationRun& run,
              std::string* error);

} // namespace tarrowsim
