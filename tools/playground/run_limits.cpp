/*
 * Holds a ride to the playground's limits in two passes: one over the raw text, one over the
 * parsed scenario. The first sums the entities line by line, so it can stop at a line and name it;
 * the second multiplies length, frame rate and things into one cost. Both write the error only
 * when they refuse, and a value equal to a limit still passes.
 */
#include "run_limits.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <vector>

namespace tarrowsim {

bool scenarioWithinLimits(const std::string& text, std::string* error, int* line) {
    *line = 0;
    if (text.size() > maxScenarioBytes) {
        *error = "the scenario is " + std::to_string(text.size()) +
                 " bytes long; the playground plays at most " + std::to_string(maxScenarioBytes) +
                 " bytes (256 KiB)";
        return false;
    }
    std::istringstream lines(text);
    std::string raw;
    double entities = 0;
    for (int at = 1; std::getline(lines, raw); ++at) {
        // Without a '#', find gives npos and substr keeps the whole line.
        std::istringstream words(raw.substr(0, raw.find('#')));
        std::vector<std::string> w;
        for (std::string word; w.size() < 3 && words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "entity") {
            entities += 1;
        } else if ((w[0] == "scatter" || w[0] == "along-path") && w.size() == 3) {
            // Unreadable text reads as 0 and, like a negative or non-finite count, adds nothing to
            // the sum.
            double count = strtod(w[2].c_str(), nullptr);
            if (isfinite(count) && count > 0) entities += count;
        }
        // Tested after each counted line, so the line reported is the first to pass the limit:
        // 19999 scattered and two single entities stop at the second single one, with 20001.
        if (entities > maxScenarioEntities) {
            *line = at;
            *error = "by this line the scenario has " + std::to_string(static_cast<long long>(entities)) +
                     " entities; the playground plays at most " + std::to_string(maxScenarioEntities);
            return false;
        }
    }
    return true;
}

bool scenarioRunWithinLimits(const player::Scenario& scenario, std::string* error) {
    // Rounded up in the message, so that 3600.5 s reads as 3601 and not as the permitted 3600.
    if (scenario.duration > maxScenarioSeconds) {
        *error = "the scenario lasts " + std::to_string(static_cast<long long>(ceil(scenario.duration))) +
                 " s; the playground plays at most " + std::to_string(static_cast<int>(maxScenarioSeconds)) +
                 " s (an hour)";
        return false;
    }
    // A probe lays out the range ladders' pickups; the add ladders' things stand from the start.
    auto rungs = [](const player::Ladder& ladder) {
        // Both ends count: a ladder from 1 to 5 has 5 rungs.
        return ladder.empty() ? 0.0 : ladder.to - ladder.from + 1.0;
    };
    double things = static_cast<double>(scenario.placements.size()) + rungs(scenario.weaponAddLadder) +
                    rungs(scenario.horseAddLadder) +
                    (scenario.probesAt.empty() ? 0 : rungs(scenario.townLadder) + rungs(scenario.wildLadder));
    if (things > maxScenarioEntities) {
        *error = "the scenario has " + std::to_string(static_cast<long long>(things)) +
                 " things with its ladders; the playground plays at most " +
                 std::to_string(maxScenarioEntities);
        return false;
    }
    // The highest rate is charged for the whole ride, and never less than 60, so the work is an
    // upper estimate: 3600 s at a peak of 1000 fps with 278 things makes 1000.8 million and is
    // refused, while 277 make 997.2 million and pass.
    double fastest = 60;
    for (const player::FrameRatePoint& point : scenario.frameRate)
        fastest = point.fps > fastest ? point.fps : fastest;
    double work = scenario.duration * fastest * things;
    if (work > maxScenarioWork) {
        char message[256];
        snprintf(
            message, sizeof message,
            "the scenario asks for about %.0f million entity-frames (%.0f entities over up to %.0f frames); "
            "the playground plays at most %.0f million",
            work / 1e6, things, scenario.duration * fastest, maxScenarioWork / 1e6);
        *error = message;
        return false;
    }
    return true;
}

} // namespace tarrowsim
