// The playground's own C++ on Linux: the moments its map slider shows, its figures in words, and
// the limits it sets on pasted scenarios.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/shared_state.h"
#include "engine.h"
#include "figures.h"
#include "run_limits.h"
#include "scenario_runs.h"

namespace tarrowsim {
namespace {

std::string textOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Scenario exampleRide(const char* name) {
    return scenarioFrom(textOf(sourceDir + "/scenarios/" + name));
}

// The slider's map at a row's time is the map tarrow-sim draws with --map-at that time.
TEST(PlaygroundMoments, AMomentAtARowIsTheMapAtThatTime) {
    Scenario ride = exampleRide("fast-travel.scn");
    std::vector<Snapshot> moments;
    Observer observer;
    observer.moment = [&](const Snapshot& shot) { moments.push_back(shot); };
    SimulationRun all = runOf(ride, "", -1, observer);
    ASSERT_EQ(moments.size(), all.samples.size());
    for (double at : {12.3, 45.0, 71.8}) {
        SimulationRun run = runOf(ride, "", at);
        const Snapshot& moment = moments[static_cast<size_t>(llround(at * 10))];
        EXPECT_DOUBLE_EQ(moment.time, run.snapshot.time);
        EXPECT_EQ(moment.playerX, run.snapshot.playerX);
        EXPECT_EQ(moment.playerY, run.snapshot.playerY);
        EXPECT_EQ(moment.townRange, run.snapshot.townRange);
        EXPECT_EQ(moment.wildernessRange, run.snapshot.wildernessRange);
        ASSERT_EQ(moment.things.size(), run.snapshot.things.size());
        for (size_t i = 0; i < moment.things.size(); ++i)
            EXPECT_EQ(moment.things[i].fate(), run.snapshot.things[i].fate())
                << "entity " << i << " at " << at;
    }
}

const std::string* lineStarting(const std::vector<std::string>& lines, const std::string& start) {
    auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, start.size(), start) == 0;
    });
    return found == lines.end() ? nullptr : &*found;
}

// The shootout: 4 corpses fall while the frame rate is good and 10 while it is poor. With the
// governor on only the first four are ever kept; with it off all are.
TEST(PlaygroundFigures, SayWhatTheGovernorKeptAndWhereTheRangeWent) {
    Scenario ride = exampleRide("shootout.scn");
    SimulationRun governed = runOf(ride, "", -1);
    SimulationRun free = runOf(ride, textOf(sourceDir + "/scenarios/governor-off.ini"), -1);
    std::vector<std::string> on = runFigures(ride, governed), off = runFigures(ride, free);

    const std::string* corpses = lineStarting(on, "Corpses: 14 in all, ");
    ASSERT_NE(corpses, nullptr);
    EXPECT_NE(corpses->find("14 in all, 4 of them kept at some time"), std::string::npos) << *corpses;
    corpses = lineStarting(off, "Corpses: 14 in all, ");
    ASSERT_NE(corpses, nullptr);
    EXPECT_NE(corpses->find("14 in all, 14 of them kept at some time"), std::string::npos) << *corpses;

    int lowest = governed.settings.wildernessDeletionCeiling;
    for (const Sample& s : governed.samples)
        lowest = std::min(lowest, s.wildernessRange);
    ASSERT_LT(lowest, governed.settings.wildernessDeletionCeiling);
    EXPECT_NE(lineStarting(on, "The wilderness range fell to " + std::to_string(lowest) + " after "),
              nullptr);
    EXPECT_NE(lineStarting(off, "The governor is off"), nullptr);
    EXPECT_EQ(lineStarting(off, "The wilderness range"), nullptr);
}

TEST(PlaygroundLimits, ARideBeyondALimitIsRefusedWithIt) {
    struct Case {
        std::string text;
        bool parsedFirst;    // the limit is one of the run, checked after parsing
        std::string refusal; // empty: within the limits
        int line;
    };
    // clang-format off
    const Case cases[] = {
        {"duration 60\nscatter object 20000 0 0 1 1\n", false, "", 0},
        {"duration 60\nscatter object 19999 0 0 1 1\nentity object 0 0\nentity object 0 0\n", false, "by this line the scenario has 20001 entities; the playground plays at most 20000", 4},
        {"duration 60\npath 0 0 0\nalong-path horse 1e9 5\n", false, "by this line the scenario has 1000000000 entities", 3},
        {"duration 60\n" + std::string(maxScenarioBytes, '#'), false, "bytes long; the playground plays at most 262144 bytes (256 KiB)", 0},
        {"duration 3600\n", true, "", 0},
        {"duration 3600.5\n", true, "the scenario lasts 3601 s; the playground plays at most 3600 s (an hour)", 0},
        {"duration 3600\nfps 0 1000\nscatter object 277 0 0 1 1\n", true, "", 0},
        {"duration 3600\nfps 0 1000\nscatter object 277 0 0 1 1\nentity object 0 0\n", true, "about 1001 million entity-frames (278 entities", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string error;
        int line = -1;
        bool fits = scenarioWithinLimits(c.text, &error, &line);
        if (fits && c.parsedFirst) {
            Scenario scenario = scenarioFrom(c.text);
            fits = scenarioRunWithinLimits(scenario, &error);
            line = 0;
        }
        EXPECT_EQ(fits, c.refusal.empty()) << c.text.substr(0, 60) << ": " << error;
        if (!c.refusal.empty()) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_EQ(line, c.line) << error;
        }
    }
}

// The C functions the page calls, natively: their JSON as the page reads it.
TEST(PlaygroundEngine, AnswersThePageInJson) {
    std::string check = tarrowCheckSettings("[RANGE]\r\nAdd_To_Tracking_Range=3OO\r\n");
    EXPECT_NE(
        check.find("{\"section\":\"RANGE\",\"key\":\"Add_To_Tracking_Range\",\"flag\":false,\"default\":60,"
                   "\"read\":3,\"effect\":3,\"source\":\"file\",\"line\":2,\"written\":\"3OO\""),
        std::string::npos)
        << check;
    EXPECT_NE(check.find("\"warnings\":[\"Add_To_Tracking_Range = 3OO (line 2) reads as 3"),
              std::string::npos)
        << check;
    // Each row's unit and note are the settings table's, the note as the shipped INI has it.
    for (const Setting& s : settings)
        EXPECT_NE(check.find(std::string("\"key\":\"") + s.key + "\""), std::string::npos) << s.key;
    EXPECT_NE(check.find("\"unit\":\"distance\",\"note\":\"Distance within which a vehicle, weapon, body or "
                         "object is taken into keeping. Default 60.\"}"),
              std::string::npos)
        << check;

    tarrowRun(0, "", "duration 5\npath 0 0 0\npath 5 50 0\nentity weapon 10 0\n", "ride.scn");
    std::string run = tarrowAnswer();
    EXPECT_EQ(run.rfind("{\"ok\":true,\"csv\":\"time_s,fps,", 0), 0u) << run.substr(0, 200);
    EXPECT_NE(run.find("\\n5.0,60.0,"), std::string::npos) << "the CSV's last row, its line ends escaped";
    EXPECT_NE(run.find("\"duration\":5.000,\"frames\":300,\"mapAt\":5.0,\"step\":0.1}"), std::string::npos)
        << run.substr(run.size() - 200);
    std::string moment = tarrowMoment(0, 2.5);
    EXPECT_NE(moment.find("ride: the map at 2.5 s"), std::string::npos) << moment.substr(0, 400);
    EXPECT_EQ(std::string(tarrowMoment(1, 2.5)), "{\"map\":\"\",\"chart\":\"\"}"); // no run in slot 1

    // An error names its line, and the message keeps what the player wrote, escaped for JSON.
    tarrowRun(0, "", "duration 5\nbo\"g\\us 1\n", "ride.scn");
    EXPECT_EQ(std::string(tarrowAnswer()),
              "{\"ok\":false,\"error\":\"unknown keyword 'bo\\\"g\\\\us'\",\"line\":2}");
    unlink(("/tmp/tarrow-playground-" + std::to_string(getpid()) + ".ini").c_str());
}

} // namespace
} // namespace tarrowsim
