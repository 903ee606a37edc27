// The scenario player: the format's bounds and roundings, the built-in scenarios, the handle blocks
// of a run, and what the probes and add ladders read back when played with the plugin's code.
#include <limits.h>

#include <string>

#include "player/linked_plugin.h"
#include "support.h"

using player::Scenario;

namespace {

struct Parsed {
    bool ok;
    Scenario scenario;
    std::string error;
};

Parsed parsed(const std::string& text) {
    Parsed p;
    p.ok = player::parseScenario(text, "test.scn", &p.scenario, &p.error);
    return p;
}

Scenario scenarioOf(const std::string& text) {
    Parsed p = parsed(text);
    EXPECT_TRUE(p.ok) << p.error;
    return p.scenario;
}

// The scenario played with the plugin's code on the settings of iniText (empty: no file at all).
player::Run playWithPlugin(const Scenario& scenario, const std::string& iniText = "") {
    player::Run run;
    test::withSettingsFile(iniText, [&](const char* path) {
        player::LinkedPlugin plugin{iniText.empty() ? nullptr : path};
        run = player::play(scenario, player::PlayOptions{}, player::linkedPluginHooks(&plugin));
    });
    return run;
}

// ---- the format ----

// Every number that reaches a cast or a count is refused beyond its bound, on its line.
TEST(ScenarioFormat, ANumberBeyondItsBoundIsRefusedOnItsLineWithTheLimit) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"add-ladder weapon 1 0 1e20 5", "a ladder's first distance must be a whole number from 0 to 100000"},
        {"add-ladder horse 1 0 100001 100002",
         "a ladder's first distance must be a whole number from 0 to 100000"},
        {"range-ladder town 0 1 1 100001",
         "a ladder's last distance must be a whole number from 0 to 100000"},
        {"range-ladder wilderness 0 1 1 -1",
         "a ladder's last distance must be a whole number from 0 to 100000"},
        {"range-ladder wilderness 0 1e30 1 5", "a ladder's DY must be from -1 to 1"},
        {"seed 1e20", "the seed must be a whole number from 0 to 1000000000000000"},
        {"seed -3", "the seed must be a whole number from 0 to 1000000000000000"},
        {"duration 86401", "the duration must be above 0 and at most 86400 seconds (a day)"},
        {"loading 0 1e12", "a loading's end must be from 0 to 86400 seconds (a day)"},
        {"guard -1 2", "a guard's start must be from 0 to 86400 seconds (a day)"},
        {"window w 0 3e9", "a window's end must be from 0 to 86400 seconds (a day)"},
        {"probe 1e300", "a probe's time must be from 0 to 86400 seconds (a day)"},
        {"unload 90000", "the unload's time must be from 0 to 86400 seconds (a day)"},
        {"cleanup 80 1e10", "the cleanup's time must be from 0 to 86400 seconds (a day)"},
        {"entity object 1 2 at 1e10", "the time it appears must be from 0 to 86400 seconds (a day)"},
        {"entity object 1e7 2", "an entity's X must be from -1000000 to 1000000"},
        {"players-horse lame", "'players-horse' takes nothing but 'held' after its numbers, not 'lame'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Parsed p = parsed(std::string("duration 10\n# a note\n") + c.line + "\n");
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, std::string("test.scn:3: ") + c.error);
    }
    // The ends themselves are within.
    Parsed ends =
        parsed("duration 86400\nadd-ladder weapon 1 0 0 100000\nseed 1000000000000000\nprobe 86400\n");
    EXPECT_TRUE(ends.ok) << ends.error;
    EXPECT_EQ(ends.scenario.weaponAddLadder.to, 100000);
}

TEST(ScenarioFormat, AScenarioPlacesAtMostAMillionThingsSaidOnTheLineThatGoesPast) {
    std::string text = "duration 10\n";
    for (int i = 0; i < 10; ++i)
        text += "scatter person 100000 0 0 10 10\n";
    EXPECT_TRUE(parsed(text).ok);
    Parsed past = parsed(text + "entity object 0 0\n");
    EXPECT_FALSE(past.ok);
    EXPECT_EQ(past.error,
              "test.scn:12: by this line the scenario places 1000001 things; a scenario places at "
              "most 1000000");
}

// Times are kept in whole milliseconds, the nearest ones: 1.005 s is 1004.999... in binary.
TEST(ScenarioFormat, PhaseAndWindowTimesRoundToTheNearestMillisecond) {
    Scenario s =
        scenarioOf("duration 10\nwindow w 1.005 2.0004\nloading 0.0006 1.005\nguard 0.0004 3.9996\n");
    ASSERT_EQ(s.windows.size(), 1u);
    EXPECT_EQ(s.windows[0].fromMs, 1005);
    EXPECT_EQ(s.windows[0].toMs, 2000);
    ASSERT_EQ(s.phases.size(), 2u);
    EXPECT_EQ(s.phases[0].fromMs, 1);
    EXPECT_EQ(s.phases[0].toMs, 1005);
    EXPECT_EQ(s.phases[1].fromMs, 0);
    EXPECT_EQ(s.phases[1].toMs, 4000);
}

// A built-in scenario that does not parse would drop out of the runners' lists without a word.
TEST(ScenarioFormat, EveryBuiltInScenarioParses) {
    ASSERT_GT(player::builtInScenarioCount, 0);
    for (int i = 0; i < player::builtInScenarioCount; ++i) {
        Scenario scenario;
        std::string error;
        EXPECT_TRUE(player::builtInByName(player::builtInScenarios[i].name, &scenario, &error)) << error;
    }
}

// ---- handles ----

// Every block of handles begins where the one before it ends, and the last ends within the handles
// a world can give, for the most that the format allows.
TEST(PlayerHandles, TheBlocksFollowOneAnotherWithoutOverlapForTheLargestScenario) {
    std::string text = "duration 1\nadd-ladder weapon 1 0 0 100000\nadd-ladder horse 1 0 0 100000\n"
                       "range-ladder town 1 0 0 100000\nrange-ladder wilderness 1 0 0 100000\n";
    for (int i = 0; i < 10; ++i)
        text += "scatter person 100000 0 0 10 10\n";
    const Scenario s = scenarioOf(text);
    const player::HandleBlocks b = player::handleBlocks(s);
    EXPECT_GT(b.things, player::playersHorseHandle);
    EXPECT_GT(player::playersHorseHandle, sim::World{}.playerCharacter);
    EXPECT_EQ(b.weaponAdd - b.things, 1000000);
    EXPECT_EQ(b.horseAdd - b.weaponAdd, 100001);
    EXPECT_EQ(b.townProbe - b.horseAdd, 100001);
    EXPECT_EQ(b.wildProbe - b.townProbe, 100001);
    EXPECT_EQ(b.end - b.wildProbe, 100001);
    EXPECT_LT(static_cast<long long>(b.end), static_cast<long long>(INT_MAX));
}

// 100000 pickups on the weapon ladder once put the horses where the range probes' handles begin,
// and the probe took them away with its own: the horse add range read 0.
TEST(PlayerHandles, AFullWeaponLadderLeavesTheHorseLadderToItsOwn) {
    const Scenario s = scenarioOf("duration 1.5\nadd-ladder weapon 1 0 1 100000\n"
                                  "add-ladder horse -1 0 1 40\nrange-ladder town 0 1 1 10\nprobe 0\n");
    const player::Run run = playWithPlugin(s);
    EXPECT_EQ(run.horseAdd.range, sharedState.horseAddRange);
    EXPECT_TRUE(run.horseAdd.monotone);
    EXPECT_EQ(run.weaponAdd.range, sharedState.addRange);
}

// 199951 things once reached handle 200050, which the weapon ladder's 51st pickup had too: the last
// thing, a person far off whom nothing holds, took on the pickup's hold.
TEST(PlayerHandles, TheLastOfManyThingsIsNotMistakenForAnAddProbe) {
    std::string text = "duration 1.5\nadd-ladder weapon 1 0 1 100\n";
    text += "scatter person 100000 5000 5000 5010 5010\nscatter person 99950 5000 5000 5010 5010\n";
    text += "entity person 9000 9000\n";
    const Scenario s = scenarioOf(text);
    ASSERT_EQ(s.placements.size(), 199951u);
    const player::Run run = playWithPlugin(s);
    EXPECT_EQ(run.weaponAdd.range, sharedState.addRange);
    const player::ThingRun& last = run.things.back();
    EXPECT_EQ(last.holds, 0);
    EXPECT_FALSE(last.everHeld);
    EXPECT_EQ(last.fate(), player::Fate::NeverNear);
}

// ---- what the ladders and probes read ----

TEST(PlayerProbes, EachAddLadderIsFilledWithItsOwnKind) {
    const Scenario s = scenarioOf("duration 3\nadd-ladder weapon 1 0 1 100\nadd-ladder horse -1 0 1 20\n");
    const player::Run run = playWithPlugin(s);
    EXPECT_EQ(run.weaponAdd.range, 60); // the default add ranges
    EXPECT_EQ(run.weaponAdd.held, 60);
    EXPECT_EQ(run.horseAdd.range, 20); // every rung, within 30
    EXPECT_EQ(run.horseAdd.held, 20);
}

// A probe reads the ranges only from a frame in which the weapon tracker swept its pickups.
TEST(PlayerProbes, AProbeTheWeaponTrackerDidNotSweepIsNotObserved) {
    const char* ladders = "town south 0 -300 170\nrange-ladder town 0 -1 250 350\n"
                          "range-ladder wilderness 0 1 550 650\n";
    const struct {
        const char* name;
        const char* lines;
        const char* ini;
        bool observed;
    } cases[] = {
        {"while the game loads", "duration 2\nloading 0 2\nprobe 1\n", "", false},
        {"under a guard without readiness", "duration 4\nguard 0 4\nprobe 3\n", "", false},
        {"with the weapon tracker off", "duration 4\nprobe 3\n", "[TARROW]\nTrack_Weapons=0\n", false},
        {"after the loading", "duration 16\nloading 0 2\nprobe 15\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const player::Run run = playWithPlugin(scenarioOf(std::string(c.lines) + ladders), c.ini);
        ASSERT_EQ(run.probes.size(), 1u);
        const player::ProbeResult& probe = run.probes[0];
        EXPECT_EQ(probe.observed, c.observed);
        if (!c.observed) continue;
        EXPECT_EQ(probe.town, 300); // the default ranges
        EXPECT_EQ(probe.wild, 600);
        EXPECT_TRUE(probe.townMonotone && probe.wildMonotone);
    }
}

// ---- the claims ----

// Each measure of an `expect` line counts its own things, each to a count of its own: a wagon kept
// and then handed back far behind (and cleared by the game), two kept to the end, and four the
// player never came near (cleared too); a weapon that never appears counts for none.
TEST(PlayerClaims, EachMeasureCountsItsOwnThings) {
    const Scenario s = scenarioOf("duration 20\ncleanup 150 2\npath 0 0 0\npath 3 0 0\npath 13 800 0\n"
                                  "entity wagon 10 0\nentity wagon 790 0 at 15\nentity wagon 805 0 at 15\n"
                                  "scatter wagon 4 4000 4000 4100 4100\nentity weapon -5000 5000 at 30\n");
    const player::Run run = playWithPlugin(s);
    const struct {
        const char* measure;
        int count;
    } cases[] = {{"kept", 3}, {"never-kept", 4}, {"handed-back", 1}, {"cleared", 5}, {"kept-at-end", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measure);
        player::Claim claim;
        std::string why;
        ASSERT_TRUE(player::parseClaim({"expect", c.measure, "wagon", "at-least", "0"}, &claim, &why)) << why;
        EXPECT_EQ(player::claimCount(claim, s.placements, run.things), c.count);
        ASSERT_TRUE(player::parseClaim({"expect", c.measure, "weapon", "at-most", "0"}, &claim, &why)) << why;
        EXPECT_EQ(player::claimCount(claim, s.placements, run.things), 0);
    }
}

} // namespace
