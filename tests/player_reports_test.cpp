// What the scenario player refuses, and what its human report says in cases that no built-in
// scenario plays (tests/data/scenario_reports.txt holds the reports of those): a probe that saw no
// sweep, ranges beyond a ladder's ends, an add ladder the plugin held nothing of, a steady frame rate
// written as several points.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "player/linked_plugin.h"
#include "support.h"

namespace {

class PlayerReportTest : public test::HostTest {
  protected:
    // The human report of the scenario played with the linked plugin on its defaults, at once.
    std::string reportOf(const std::string& text) {
        player::Scenario scenario;
        std::string error;
        EXPECT_TRUE(player::parseScenario(text, "case", &scenario, &error)) << error;
        player::LinkedPlugin plugin{nullptr};
        player::ShowOptions options;
        options.paced = false;
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        EXPECT_EQ(player::show(scenario, options, player::linkedPluginHooks(&plugin), out), 0);
        fclose(out);
        std::string report(buffer, size);
        free(buffer);
        return report;
    }
};

// One ride: a probe while the game loads, one after the plugin's pause behind the loading, with
// ladders that end short of the town range and start beyond the wilderness range; an add ladder
// wholly beyond the add range; 60 fps written as three points.
TEST_F(PlayerReportTest, SaysWhatAProbeCouldNotSeeOrMeasure) {
    std::string report = reportOf("duration 13\nloading 0 1\nprobe 0.5\nprobe 12.5\ntown t 0 -300 170\n"
                                  "range-ladder town 0 -1 150 250\nrange-ladder wilderness 0 1 700 750\n"
                                  "add-ladder weapon 1 0 200 250\nfps 0 60\nfps 2 60\nfps 13 60\n");
    for (const char* line : {
             "    at   0.5 s: not observed (the weapon tracker did not sweep)\n",
             "    at  12.5 s: town 250 or more, wilderness below 700\n",
             "    pickups at 200-250 units: none held\n",
             "  Frames: 13.0 s at 60 fps: 780 frames in 13.0 s of game time\n",
         })
        EXPECT_NE(report.find(line), std::string::npos) << "no line: " << line << "in\n" << report;
}

// A run the plugin cannot finish fails with a status of its own and says why on standard error: a
// plugin that does not load (2), and one whose scripts stay registered after it unloads (3). The
// second stops the ride at its unload, and the timeline still runs to the end.
TEST_F(PlayerReportTest, ARunThePluginCannotFinishFailsWithItsStatusAndSaysWhy) {
    player::Scenario scenario;
    std::string error;
    ASSERT_TRUE(
        player::parseScenario("duration 4\nunload 1\nentity weapon 10 0\n", "case", &scenario, &error))
        << error;
    player::LinkedPlugin plugin{nullptr};
    player::Hooks leavesItsScripts = player::linkedPluginHooks(&plugin);
    leavesItsScripts.unloadPlugin = [](void*, ModuleHandle) { return true; }; // gone, its scripts still there
    const struct {
        const char* name;
        player::Hooks hooks;
        int status;
        const char* says;
        const char* machineEnd;
    } cases[] = {
        {"a plugin that does not load", player::Hooks{}, 2, "the plugin did not load\n", nullptr},
        {"a plugin whose scripts outlive its unload", leavesItsScripts, 3,
         "stand-in host: 6 of the plugin's 6 scripts were still registered after it unloaded\n",
         "end status=scripts-outlived-unload\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool machine : {false, true}) {
            startFresh();
            player::ShowOptions options;
            options.paced = false;
            options.machine = machine;
            char* buffer = nullptr;
            size_t size = 0;
            FILE* out = open_memstream(&buffer, &size);
            testing::internal::CaptureStderr();
            EXPECT_EQ(player::show(scenario, options, c.hooks, out), c.status);
            // Its last line: under AddressSanitizer a line of the sanitizer's own may come first.
            std::string said = testing::internal::GetCapturedStderr(), says = c.says;
            EXPECT_TRUE(said.size() >= says.size() &&
                        said.compare(said.size() - says.size(), says.size(), says) == 0)
                << said;
            fclose(out);
            std::string report(buffer, size);
            free(buffer);
            if (machine && c.machineEnd != nullptr) {
                EXPECT_NE(report.find(c.machineEnd), std::string::npos) << report;
            }
        }
    }
    startFresh();
    player::PlayOptions options;
    const player::Run run = player::play(scenario, options, leavesItsScripts);
    EXPECT_TRUE(run.scriptsOutlivedUnload);
    ASSERT_FALSE(run.samples.empty());
    EXPECT_EQ(run.samples.back().time, 4.0);
    EXPECT_EQ(run.samples.size(), 41u); // every 100 ms from 0 to 4 s
    startFresh();
}

// A scenario the player cannot play is refused at its line, and a name it does not know is named.
TEST(ScenarioRefusalTest, EachRefusalNamesItsLineAndAnUnknownNameIsNamed) {
    struct Case {
        const char* text;
        int line;
    };
    for (const Case& c : {
             Case{"duration x\n", 1},                     // not a number
             Case{"# a note\nduration 0\n", 2},           // no ride at all
             Case{"duration 5\nfps 2 60\nfps 1 30\n", 3}, // frame-rate times going back
             Case{"duration 5\nloading 1 2 3\n", 2},      // a word too many
         }) {
        player::Scenario scenario;
        std::string error;
        EXPECT_FALSE(player::parseScenario(c.text, "case", &scenario, &error)) << c.text;
        EXPECT_EQ(error.rfind("case:" + std::to_string(c.line) + ": ", 0), 0u) << c.text << " -> " << error;
    }
    player::Scenario scenario;
    std::string error;
    EXPECT_FALSE(player::builtInByName("no-such-ride", &scenario, &error));
    EXPECT_NE(error.find("\"no-such-ride\""), std::string::npos) << error;
}

} // namespace
