// Runs a scenario for tarrow-sim: the scenario player with the plugin's code linked in, its six
// script threads in the stand-in host's world, frame by frame and as fast as the machine allows,
// with the frame rate made by the frame times and the calendar clock.
#pragma once
#include <string>

#include "run.h"

namespace tarrowsim {

// Loads the settings from settingsPath (empty: no file, so the defaults) as the plugin does, then
// plays the scenario from a fresh world. The map shows mapAt seconds (below zero: the end). False,
// with error set, only when the settings cannot be loaded.
bool runScenario(const Scenario& scenario, const std::string& settingsPath, double mapAt,
                 const Observer& observer, SimulationRun* run, std::string* error);

} // namespace tarrowsim
