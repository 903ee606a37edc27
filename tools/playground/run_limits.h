// What the playground refuses to play: a pasted text or a shared link can ask for any size of world,
// and the page must answer at once, with a message that names the limit, instead of hanging.
#pragma once
#include <string>

#include "player/scenario.h"

namespace tarrowsim {

constexpr size_t maxScenarioBytes = size_t{256} * 1024;
constexpr int maxScenarioEntities = 20000;
constexpr double maxScenarioSeconds = 3600;
// Frames times entities: what a run costs, about a second in the page per 50 million.
constexpr double maxScenarioWork = 1e9;

// Before parsing: the text's size and the entities its lines ask for (the parser would make them
// all first). False with the message, and the line that passes a limit (0: none).
bool scenarioWithinLimits(const std::string& text, std::string* error, int* line);
// After parsing: the length of the run, its things (the probes' ladders too) and its work.
bool scenarioRunWithinLimits(const player::Scenario& scenario, std::string* error);

} // namespace tarrowsim
