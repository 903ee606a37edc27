// What the tests of tarrow-sim and of the playground share: the source tree, a scenario from its
// text, and a run of it (tarrow-sim's, from a settings text).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "player/scenario.h"
#include "simulation.h"

namespace tarrowsim {

inline const std::string sourceDir = TARROW_SOURCE_DIR;

inline Scenario scenarioFrom(const std::string& text) {
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(parseScenario(text, "test.scn", &scenario, &error)) << error;
    return scenario;
}

// A run from a fresh world, with the map at mapAt. settings: the text of a settings file, or empty
// for the defaults.
inline SimulationRun runOf(const Scenario& scenario, const std::string& settings, double mapAt,
                           const Observer& observer = Observer{}) {
    std::string path;
    if (!settings.empty()) {
        char name[] = "/tmp/tarrow-sim-test-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, settings.data(), settings.size()), static_cast<ssize_t>(settings.size()));
        close(fd);
        path = name;
    }
    SimulationRun run;
    std::string error;
    EXPECT_TRUE(runScenario(scenario, path, mapAt, observer, &run, &error)) << error;
    if (!path.empty()) unlink(path.c_str());
    return run;
}

} // namespace tarrowsim
