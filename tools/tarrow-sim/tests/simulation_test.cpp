// tarrow-sim's run and timeline against what the plugin and the world did: the timeline is only worth
// reading if its numbers are the plugin's own.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "sim/sim.h"
#include "sim/whole_file.h"
#include "core/shared_state.h"
#include "report.h"
#include "player/scenario.h"
#include "scenario_runs.h"
#include "simulation.h"
#include "words.h"

namespace tarrowsim {
// NOLINTNEXTLINE(readability-identifier-naming): GoogleTest finds a printer by this name
void PrintTo(Fate fate, std::ostream* out) {
    *out << fateWord(fate);
}
} // namespace tarrowsim

using namespace tarrowsim;

namespace {

// Splits on bare commas with no handling of quotes, so it suits only a file whose fields hold no
// commas. A failed read is an EXPECT, so the caller still gets rows back, just none of them, and
// must check the size before taking the header.
std::vector<std::vector<std::string>> csvRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::string text;
    EXPECT_TRUE(sim::readWholeFile(path, &text)) << path;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// What the world and the plugin showed at one row's moment, read straight from them.
struct Seen {
    // Filled by position in the sampling callback below, so the field order here and the
    // initialiser there must change together.
    double time;
    int healthy, worldReady, townRange, wildernessRange, fpsCounted;
    int held[categoryCount]; // objects, weapons, corpses, vehicles, living peds
};

// Two records of one run are compared: the callback reads the plugin's shared state and the world
// directly while the run goes on, and the same run is then written out as CSV and parsed back. A
// row that disagrees points at the sampling or the writing of the timeline.
TEST(TarrowSim, TimelineHoldsWhatThePluginAndTheWorldShowed) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(loadScenario(sourceDir + "/scenarios/town-and-trail.scn", &scenario, &error)) << error;

    std::vector<Seen> seen;
    Observer observer;
    // The state must be read inside the callback, because it keeps changing as the run goes on.
    // The callback has to fire once per timeline row, since rows and records are paired by index
    // later.
    observer.sample = [&](const Sample& row) {
        Seen s{row.time,
               sharedState.frameRateHealthy,
               sharedState.worldReady,
               sharedState.townDeletionRange,
               sharedState.wildernessDeletionRange,
               0,
               {}};
        for (const sim::Entity& e : sim::world().entities) {
            if (!e.held) continue;
            switch (e.kind) {
            case sim::Pool::Object:
                ++s.held[sim::HeldObjects];
                break;
            case sim::Pool::Pickup:
                ++s.held[sim::HeldWeapons];
                break;
            case sim::Pool::Vehicle:
                ++s.held[sim::HeldVehicles];
                break;
            case sim::Pool::Ped:
                // Corpses and living peds share one pool, so the corpse flag decides which count
                // goes up.
                ++s.held[e.corpse ? sim::HeldCorpses : sim::HeldHorses];
                break;
            }
        }
        // sscanf leaves the count alone when a line doesn't match, so the last FPS line in the
        // list wins, and the count stays 0 until there is one.
        for (const std::string& line : sim::outputLines())
            sscanf(line.c_str(), "FPS: %d", &s.fpsCounted);
        seen.push_back(s);
    };
    SimulationRun run = runOf(scenario, "", -1, observer);

    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/tarrow-sim-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string csv = std::string(folder) + "/timeline.csv";
    ASSERT_TRUE(writeTimeline(csv, run, &error)) << error;
    std::vector<std::vector<std::string>> rows = csvRows(csv);
    // The rows are already in memory, so the file can go before the checks that may end the test
    // early. It must go before the folder, because rmdir removes only an empty one.
    unlink(csv.c_str());
    rmdir(folder);

    // Ten rows a second with both ends included: a 30 s scenario would give 300 + 1 rows and the
    // header, 302 lines. Rounding keeps a product just under a whole number from losing a row.
    ASSERT_EQ(rows.size(),
              1 + static_cast<size_t>(llround(scenario.duration * 10)) + 1); // header, 0 s to the end
    // Makes seen[r - 1] in the loop below a valid index for every row.
    ASSERT_EQ(rows.size() - 1, seen.size());
    const std::vector<std::string>& header = rows[0];
    // Finds columns by header name, so reordering the timeline's columns doesn't break the test. A
    // missing name is reported as a failure and falls back to column 0, which keeps the index in
    // range.
    auto column = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return size_t{0};
    };
    // Must stand in the order of the sim::Held indices used to fill Seen::held, or one category's
    // column is checked against another's count.
    const char* heldColumns[categoryCount] = {"held_objects", "held_weapons", "held_corpses", "held_vehicles",
                                              "held_horses"};
    // The lowest range starts far above the ranges in play, so the first row replaces it.
    int rowsWithHeld[categoryCount] = {}, unhealthyAfterReady = 0, lowestWilderness = 1 << 30;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        const Seen& s = seen[r - 1];
        SCOPED_TRACE("row at " + row[0] + " s");
        // Stops the test on a short row, since the column lookups below index the row by positions
        // in the header.
        ASSERT_EQ(row.size(), header.size());
        EXPECT_NEAR(atof(row[column("time_s")].c_str()), 0.1 * (r - 1), 1e-6);
        EXPECT_NEAR(atof(row[column("time_s")].c_str()), s.time, 1e-6);
        EXPECT_EQ(atoi(row[column("healthy")].c_str()), s.healthy);
        EXPECT_EQ(atoi(row[column("world_ready")].c_str()), s.worldReady);
        EXPECT_EQ(atoi(row[column("town_range")].c_str()), s.townRange);
        EXPECT_EQ(atoi(row[column("wilderness_range")].c_str()), s.wildernessRange);
        EXPECT_EQ(atoi(row[column("fps_counted")].c_str()), s.fpsCounted);
        for (int c = 0; c < categoryCount; ++c) {
            EXPECT_EQ(atoi(row[column(heldColumns[c])].c_str()), s.held[c]) << heldColumns[c];
            if (s.held[c] > 0) ++rowsWithHeld[c];
        }
        // Rows before the world is ready are left out, so an unhealthy start alone can't satisfy
        // the check after the loop.
        if (s.worldReady && !s.healthy) ++unhealthyAfterReady;
        lowestWilderness = std::min(lowestWilderness, s.wildernessRange);
    }
    // The comparison means something only if the run moved every number.
    for (int c = 0; c < categoryCount; ++c)
        EXPECT_GT(rowsWithHeld[c], 0) << heldColumns[c];
    EXPECT_GT(unhealthyAfterReady, 0);
    EXPECT_LT(lowestWilderness, 550);
}

// The governor's count is the frames that begin in each calendar second, so the FPS lines give the
// scenario's frame rate back, and the verdict and the ranges follow it.
TEST(TarrowSim, TheFpsLinesGiveTheScenariosFrameRateBack) {
    // Two fps lines at the same time make a step and not a ramp: the rate is 50 up to 10 s, 20 up
    // to 20 s, then 144.
    Scenario scenario = scenarioFrom("duration 30\nfps 0 50\nfps 10 50\nfps 10 20\nfps 20 20\nfps 20 144\n");
    SimulationRun run = runOf(scenario, "", -1);
    // 500 + 200 + 1440 = 2140 frames, with 2 to spare for frames that fall on the edges.
    EXPECT_NEAR(run.frames, 10 * 50 + 10 * 20 + 10 * 144, 2);
    // Samples are 0.1 s apart, so 19.9 s is samples[199]. Rounding guards against a product that
    // lands just below the whole number.
    auto at = [&](double t) { return run.samples[static_cast<size_t>(llround(t * 10))]; };
    // Each group of moments starts at least 2 s after a change of rate, because a calendar second
    // that straddles the change counts frames of both rates.
    for (double t : {3.0, 6.5, 9.9})
        EXPECT_EQ(at(t).fpsCounted, 50) << t;
    for (double t : {12.0, 15.5, 19.9})
        EXPECT_EQ(at(t).fpsCounted, 20) << t;
    for (double t : {22.0, 29.0})
        EXPECT_EQ(at(t).fpsCounted, 144) << t;
    // 20 is at or below 30: the verdict lapses and the wilderness range shrinks by 10 a second.
    EXPECT_FALSE(at(19.9).healthy);
    EXPECT_LT(at(19.9).wildernessRange, 600);
    // Ten seconds at 20 frames can take off at most 10 steps of 10, so the range can't be under
    // 500 yet.
    EXPECT_GE(at(19.9).wildernessRange, 600 - 10 * 10);
    // The slow stretch must not leave a mark: after nearly ten seconds at 144 the range is back at
    // its full 600.
    EXPECT_EQ(at(29.9).wildernessRange, 600);
}

// An entity's fate as the map colours it, at a chosen moment and at the end.
TEST(TarrowSim, FatesFollowEachEntitysRoad) {
    Scenario scenario =
        scenarioFrom("duration 100\ncleanup 150 5\n"
                     "path 0 0 0\npath 100 2000 0\n"  // 20 units a second, east
                     "entity weapon 10 0\n"           // 0: held, released at 30 s, then cleared
                     "entity weapon 20 0 excluded\n"  // 1: held, and never released
                     "entity person 30 5\n"           // 2: near, but nothing holds people: cleared soon after
                     "entity weapon 1990 100 at 90\n" // 3: passed at 100 away: never near
                     "entity wagon 1990 10 at 90\n"   // 4: held at the end
                     "entity corpse 1500 0 at 200\n"  // 5: not there before the end
                     "entity person 1990 30 at 90\n"  // 6: near at the end, never held
        );
    // The snapshot is taken at 32 s, between the release of entity 0 at about 30 s and its
    // clearing, the only stretch in which it shows as Released.
    SimulationRun run = runOf(scenario, "", 32);
    // Both arrays are indexed by the order of the entity lines above, so a new entity in the
    // middle shifts the entries after it. Entity 5 would appear at 200 s, past the 100 s run, and
    // so is still not there at the end.
    const Fate atEnd[] = {Fate::Cleared, Fate::Held,        Fate::Cleared,      Fate::NeverNear,
                          Fate::Held,    Fate::NotYetThere, Fate::NearNeverHeld};
    const Fate at32[] = {Fate::Released,    Fate::Held,        Fate::Cleared,    Fate::NotYetThere,
                         Fate::NotYetThere, Fate::NotYetThere, Fate::NotYetThere};
    ASSERT_EQ(run.final.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(run.final[i].fate(), atEnd[i]) << "entity " << i << " at the end";
        EXPECT_EQ(run.snapshot.things[i].fate(), at32[i]) << "entity " << i << " at 32 s";
    }
    EXPECT_DOUBLE_EQ(run.snapshot.time, 32);
    // 32 s at 20 units a second is 640; the tolerance of 1 is 0.05 s of travel.
    EXPECT_NEAR(run.snapshot.playerX, 640, 1);
}

// The lines the demo and the end-to-end scenarios need, as the player gets them; a scenario takes
// its name from its file, on Windows paths too.
TEST(TarrowSim, TheEndToEndLinesAreRead) {
    // The spaces after the title are there on purpose: they must be trimmed, while the comma
    // inside it stays.
    Scenario scenario = scenarioFrom("title a ride, and back  \n"
                                     "duration 10\n"
                                     "stream-in 150\n"
                                     "players-horse held\n"
                                     "loading 0.5 3\n"
                                     "guard 1 2 paused\n"
                                     "probe 4\n"
                                     "range-ladder town 0 -1 250 350\n"
                                     "add-ladder horse -1 0 1 60\n"
                                     "window guard 1 2\n"
                                     "unload 9\n"
                                     "entity landmark 45 5 model p_sign01x place town at 2 excluded\n");
    EXPECT_EQ(scenario.title, "a ride, and back");
    EXPECT_EQ(scenario.streamIn, 150);
    EXPECT_TRUE(scenario.playersHorse && scenario.playersHorseHeld);
    ASSERT_EQ(scenario.phases.size(), 2u);
    // Each phase line sets its own flags: loading sets only loading, while a guard line marked
    // paused sets both guard and readiness. Times are written in seconds and kept in milliseconds,
    // so 0.5 becomes 500.
    EXPECT_TRUE(scenario.phases[0].loading && !scenario.phases[0].guard && !scenario.phases[0].readiness);
    EXPECT_EQ(scenario.phases[0].fromMs, 500);
    EXPECT_TRUE(!scenario.phases[1].loading && scenario.phases[1].guard && scenario.phases[1].readiness);
    EXPECT_EQ(scenario.probesAt, std::vector<double>{4});
    EXPECT_EQ(scenario.townLadder.dy, -1);
    EXPECT_EQ(scenario.townLadder.to, 350);
    // A range ladder fills only the side it names, so the wilderness one stays empty here.
    EXPECT_TRUE(scenario.wildLadder.empty());
    EXPECT_EQ(scenario.horseAddLadder.from, 1);
    // A window is kept apart from the phases: "window guard 1 2" adds no third phase, though it
    // uses the word guard.
    ASSERT_EQ(scenario.windows.size(), 1u);
    EXPECT_EQ(scenario.windows[0].toMs, 2000);
    EXPECT_EQ(scenario.unloadAt, 9);
    ASSERT_EQ(scenario.placements.size(), 1u);
    const player::Placement& sign = scenario.placements[0];
    EXPECT_EQ(sign.kind, sim::ThingKind::Landmark);
    EXPECT_EQ(sign.model, "p_sign01x");
    EXPECT_EQ(sign.place, "town");
    EXPECT_EQ(sign.appearAt, 2);
    EXPECT_TRUE(sign.excluded);

    std::string error;
    // Parses into the scenario already filled above, so the name must be replaced. Both the
    // backslash folders and the extension have to be dropped to leave "short".
    ASSERT_TRUE(parseScenario("duration 1\n", "Z:\\games\\rides\\short.scn", &scenario, &error)) << error;
    EXPECT_EQ(scenario.name, "short");
}

TEST(TarrowSim, ScenarioMistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"fps 0 60\n", "test.scn:0: no 'duration' line"},
        {"duration 10\nspeed 3\n", "test.scn:2: unknown keyword 'speed'"},
        {"duration 10\n\n# a note\nentity cow 1 2\n", "test.scn:4: 'entity' needs a kind"},
        {"duration 10\nentity object 1\n", "test.scn:2: 'entity' needs 2 numbers"},
        {"duration 10\nfps 0 0\n", "test.scn:2: a frame rate must be from 1 to 1000"},
        {"duration 10\npath 5 0 0\npath 4 1 1\n", "test.scn:3: path times must not go back"},
        {"duration 10\nalong-path corpse 3 20\n", "test.scn:2: 'along-path' needs a path"},
        {"duration 10\nscatter weapon 2.5 0 0 1 1\n", "test.scn:2: the count must be a whole number"},
        {"duration 10\nguard 5 2\n", "test.scn:2: a phase must not end before it starts"},
        {"duration 10\nentity horse 1 2 at\n", "test.scn:2: 'at' needs a time"},
        {"duration 10\nentity weapon 1 2 model\n", "test.scn:2: 'model' needs a name"},
        {"duration 10\nplayers-horse lame\n", "test.scn:2: 'players-horse' takes nothing but 'held'"},
        {"duration 10\nrange-ladder sideways 0 1 1 5\n",
         "test.scn:2: 'range-ladder' needs town or wilderness"},
        {"duration 10\nadd-ladder weapon 1 0 1.5 5\n",
         "test.scn:2: a ladder's first distance must be a whole number"},
        {"duration 10\nwindow late 5 2\n", "test.scn:2: a window must not end before it starts"},
        {"duration 10\nprobe 5\nprobe 4\n", "test.scn:3: probe times must not go back"},
    };
    for (const auto& c : cases) {
        // A fresh scenario and error for each case, so nothing left by one text can affect the
        // next.
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(parseScenario(c.text, "test.scn", &scenario, &error)) << c.text;
        // rfind from position 0 matches only at the start, so this is a prefix test: a message may
        // go on after the expected text, but must begin with it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

} // namespace
