// The playground's own C++ on Linux: the moments its map slider shows, its figures in words, and
// the limits it sets on pasted scenarios.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/shared_state.h"
#include "engine.h"
#include "record/replay.h"
#include "figures.h"
#include "run_limits.h"
#include "scenario_runs.h"
#include "verdict.h"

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

// Every ride the page offers: the files of scenarios/ and of rides/.
std::vector<std::string> everyRide() {
    std::vector<std::string> paths;
    for (const std::string& folder : {sourceDir + "/scenarios", sourceDir + "/tools/playground/rides"}) {
        DIR* dir = opendir(folder.c_str());
        EXPECT_NE(dir, nullptr) << folder;
        if (!dir) continue;
        while (const dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".scn") == 0)
                paths.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// What each ride says it shows holds with the shipped settings, and each ride says something.
TEST(PlaygroundRides, EveryRideShowsWhatItClaims) {
    std::string shipped = textOf(sourceDir + "/dist/KelmTarrow.ini");
    std::vector<std::string> rides = everyRide();
    ASSERT_GE(rides.size(), 10u);
    for (const std::string& path : rides) {
        Scenario ride = scenarioFrom(textOf(path));
        EXPECT_FALSE(ride.claims.empty()) << path << " claims nothing";
        SimulationRun run = runOf(ride, shipped, -1);
        for (const std::string& failed : player::failedClaims(ride.claims, ride.placements, run.final))
            ADD_FAILURE() << path << ": " << failed;
    }
}

// A claim that the run does not bear out is named with its line and the count found.
TEST(PlaygroundRides, AClaimThatFailsSaysSo) {
    Scenario ride = scenarioFrom(
        "duration 5\npath 0 0 0\nentity wagon 10 0\nentity wagon 500 0\n"
        "expect kept wagon at-least 1\nexpect kept wagon at-least 2\nexpect never-kept wagon at-most 0\n");
    SimulationRun run = runOf(ride, "", -1);
    std::vector<std::string> failed = player::failedClaims(ride.claims, ride.placements, run.final);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], "line 6: expect kept wagon at-least 2, but 1");
    EXPECT_EQ(failed[1], "line 7: expect never-kept wagon at-most 0, but 1");

    struct Bad {
        const char* line;
        const char* message;
    };
    const Bad bad[] = {
        {"expect kept wagon at-least 100001",
         "test.scn:2: an expected count must be a whole number from 0 to 100000"},
        {"expect kept wagon at-least -1",
         "test.scn:2: an expected count must be a whole number from 0 to 100000"},
        {"expect kept wagon at-least 2.5",
         "test.scn:2: an expected count must be a whole number from 0 to 100000"},
        {"expect kept dragon at-least 1", "test.scn:2: 'expect' needs a kind"},
        {"expect held wagon at-least 1", "test.scn:2: 'expect' needs MEASURE KIND at-least|at-most COUNT"},
        {"expect kept wagon about 1", "test.scn:2: 'expect' needs MEASURE KIND at-least|at-most COUNT"},
        {"expect kept wagon at-least 1 more",
         "test.scn:2: 'expect' needs MEASURE KIND at-least|at-most COUNT"},
    };
    for (const Bad& b : bad) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(
            parseScenario(std::string("duration 5\n") + b.line + "\n", "test.scn", &scenario, &error))
            << b.line;
        EXPECT_EQ(error.rfind(b.message, 0), 0u) << b.line << ": " << error;
    }
}

// The figures' words on the frame rate agree with the timeline that the chart draws, on every ride:
// the rows judged poor (the last count at or below the lowest) are the figures' poor seconds, and a
// lapse of the good verdict between counts lasts at most about a second.
TEST(PlaygroundFigures, TheVerdictInWordsIsTheTimelines) {
    std::string shipped = textOf(sourceDir + "/dist/KelmTarrow.ini");
    for (const std::string& path : everyRide()) {
        Scenario ride = scenarioFrom(textOf(path));
        SimulationRun run = runOf(ride, shipped, -1);
        std::vector<std::string> figures = runFigures(ride, run);
        int lowest = run.settings.lowestAcceptableFps;
        int poorRows = 0, goodRows = 0;
        for (size_t i = 0; i + 1 < run.samples.size(); ++i) {
            const Sample& s = run.samples[i];
            goodRows += s.healthy ? 1 : 0;
            poorRows += !s.healthy && s.fpsCounted > 0 && s.fpsCounted <= lowest ? 1 : 0;
        }
        const std::string* verdict = lineStarting(figures, "The frame rate was ");
        ASSERT_NE(verdict, nullptr) << path;
        if (goodRows == 0) {
            EXPECT_EQ(verdict->rfind("The frame rate was never judged good", 0), 0u)
                << path << ": " << *verdict;
        } else if (poorRows == 0) {
            EXPECT_EQ(verdict->rfind("The frame rate was judged good all along", 0), 0u)
                << path << ": " << *verdict;
        } else {
            char seconds[32];
            snprintf(seconds, sizeof seconds, "%.1f s", poorRows / 10.0);
            EXPECT_NE(verdict->find(seconds), std::string::npos)
                << path << ": " << *verdict << " (" << seconds << ")";
        }
        bool counted = false;
        for (const Stretch& stretch : verdictStretches(run)) {
            if (stretch.verdict == Verdict::Lapse && counted && stretch.to < ride.duration) {
                EXPECT_LE(stretch.length(), 1.05) << path << ": a lapse from " << stretch.from;
            }
            counted = counted || stretch.verdict != Verdict::Lapse;
        }
    }
}

// The steady 60 fps of the wagon road: good all along, with the verdict's lapses told apart; the
// fps ride's drop to 20 is one poor stretch.
TEST(PlaygroundFigures, LapsesAreNoPoorStretches) {
    std::string shipped = textOf(sourceDir + "/dist/KelmTarrow.ini");
    Scenario road = scenarioFrom(textOf(sourceDir + "/tools/playground/rides/wagon-road.scn"));
    std::vector<std::string> steady = runFigures(road, runOf(road, shipped, -1));
    EXPECT_NE(lineStarting(steady, "The frame rate was judged good all along (above 30)"), nullptr);
    EXPECT_NE(lineStarting(steady, "The ride claims wagons kept at some time, at least 32. This run: 36."),
              nullptr);
    const std::string* lapses = lineStarting(steady, "The good verdict lapsed ");
    ASSERT_NE(lapses, nullptr);
    EXPECT_NE(lapses->find("at most 1.0 s at a time"), std::string::npos) << *lapses;

    // A loading at the start holds up the first count: a wait, no lapse.
    Scenario loads = exampleRide("town-and-trail.scn");
    std::vector<std::string> loaded = runFigures(loads, runOf(loads, shipped, -1));
    EXPECT_NE(lineStarting(loaded, "Tarrow's first count of the frame rate came at 10"), nullptr);
    Scenario never = exampleRide("sleep.scn");
    std::vector<std::string> uncounted = runFigures(never, runOf(never, shipped, -1));
    EXPECT_NE(lineStarting(uncounted, "The frame rate was never judged good"), nullptr);
    EXPECT_NE(lineStarting(uncounted, "Tarrow made no count of the frame rate in the whole ride."), nullptr);
    lapses = lineStarting(loaded, "The good verdict lapsed ");
    ASSERT_NE(lapses, nullptr);
    EXPECT_NE(lapses->find("at most 1.0 s at a time"), std::string::npos) << *lapses;

    Scenario drop = exampleRide("fps.scn");
    std::vector<std::string> dropped = runFigures(drop, runOf(drop, shipped, -1));
    const std::string* poor = lineStarting(dropped, "The frame rate was judged poor (30 or below) for ");
    ASSERT_NE(poor, nullptr) << dropped[1];
    EXPECT_NE(poor->find(" to 7 s"), std::string::npos) << *poor;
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
        // Without an fps line the ride plays at 60 frames a second.
        {"duration 3600\nscatter object 4629 0 0 1 1\n", true, "", 0},
        {"duration 3600\nscatter object 4630 0 0 1 1\n", true, "about 1000 million entity-frames (4630 entities over up to 216000 frames)", 0},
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

// The slider's steps are round and fall on the end of an hour-long ride.
TEST(PlaygroundEngine, TheSlidersStepIsRound) {
    EXPECT_EQ(momentStrideFor(60, 100), 1u);
    EXPECT_EQ(momentStrideFor(3600, 4630), 20u); // a stride of 11 rows would be needed: 2 s steps
    for (double things : {445.0, 1000.0, 4630.0, 20000.0}) {
        unsigned stride = momentStrideFor(3600, things);
        EXPECT_LE((3600 * 10 + 1) * things / stride, 16e6 * 1.0001) << things;
        EXPECT_EQ(36000 % stride, 0u) << things << ": " << stride;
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

// A record replayed by the engine: the replay's CSV as tarrow-sim --record writes it, no map, and a
// file larger than a record can be said in its line.
TEST(PlaygroundEngine, ReplaysARecordAsTarrowSimDoes) {
    std::ifstream file(TARROW_SOURCE_DIR "/tools/playground/tests/game-record.log", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    tarrowReplay(0, "", text.c_str(), static_cast<int>(text.size()), 0, "game-record.log");
    std::string replayed = tarrowAnswer();
    std::string csv = record::replayCsv(record::replay(record::parse(text), ""));
    std::string escaped;
    for (char c : csv)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    EXPECT_EQ(replayed.rfind("{\"ok\":true,\"csv\":\"" + escaped + "\",", 0), 0u) << replayed.substr(0, 200);
    EXPECT_NE(replayed.find("\"notes\":[],\"keeping\":72,\"governor\":true}"), std::string::npos)
        << replayed.substr(replayed.size() - 200);
    EXPECT_EQ(std::string(tarrowMoment(0, 2.5)), "{\"map\":\"\",\"chart\":\"\"}");

    tarrowReplay(0, "", text.c_str(), static_cast<int>(text.size()), 1, "big.log");
    replayed = tarrowAnswer();
    EXPECT_NE(replayed.find(
                  "\"notes\":[\"The file is larger than a record can be: only its first 4 MiB were read.\"]"),
              std::string::npos)
        << replayed.substr(replayed.size() - 300);
    tarrowReplay(1, "", "tarrow-record 1\n", 16, 0, "short.log");
    EXPECT_EQ(std::string(tarrowAnswer()),
              "{\"ok\":false,\"error\":\"The record holds no evaluated second to "
              "replay.\",\"line\":0,\"notes\":[\"The "
              "record holds no minute of the game: Tarrow stopped before its first minute ended.\"]}");
}

} // namespace
} // namespace tarrowsim
