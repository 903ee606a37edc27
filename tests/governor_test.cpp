// The governor in the stand-in host, with the game clock and the calendar clock in the test's hands.
#include <stdint.h>

#include <algorithm>
#include <string>

#include "core/roster.h"
#include "governor/governor.h"
#include "support.h"

using namespace test;

namespace {

struct GovernorTest : HostTest {
    void start() { sim::startScript(governorThread); }
    // Runs passes until the next evaluation is due, then the evaluating pass: `passes` in all.
    void secondWithPasses(int passes) {
        sim::runFrames(passes - 1);
        sim::setCalendarSeconds(sim::calendarNow() + 1);
        sim::runFrame();
    }
    static std::string lastLine() { return sim::outputLines().empty() ? "" : sim::outputLines().back(); }
};

TEST_F(GovernorTest, HealthyNeedsACountStrictlyAboveTheLowestAcceptable) {
    for (int passes : {30, 31}) {
        SCOPED_TRACE(passes);
        startFresh();
        start();
        secondWithPasses(passes);
        EXPECT_EQ(lastLine(), "FPS: " + std::to_string(passes) + "\n");
        EXPECT_EQ(sharedState.frameRateHealthy, passes > 30);
        EXPECT_EQ(sim::outputLines().size(), 1u);
    }
}

TEST_F(GovernorTest, OnlyTheHealthTimerClearsAHealthyVerdict) {
    start();
    secondWithPasses(40);
    ASSERT_TRUE(sharedState.frameRateHealthy);
    int32_t given = sim::gameTime() - sim::frameMilliseconds(); // the pass that gave it
    secondWithPasses(5);                                        // a poor second does not clear it
    EXPECT_EQ(lastLine(), "FPS: 5\n");
    EXPECT_TRUE(sharedState.frameRateHealthy);
    while (sharedState.frameRateHealthy && sim::gameTime() - given < 6000)
        sim::runFrame();
    int32_t lapsed = sim::gameTime() - sim::frameMilliseconds(); // the pass that cleared it
    EXPECT_GE(lapsed - given, 5000);
    EXPECT_LT(lapsed - given, 5000 + sim::frameMilliseconds());
}

TEST_F(GovernorTest, TheFirstLineCountsFromTheStampTakenAtLoad) {
    sim::setCalendarSeconds(sim::calendarNow() + 1); // a second between load and the first pass
    start();
    sim::runFrame();
    EXPECT_EQ(sim::outputLines(), std::vector<std::string>{"FPS: 1\n"});
}

TEST_F(GovernorTest, LoadingPassesEvaluateFromTheSecondAndPrintOneFromTheThird) {
    sim::world().loading = 1;
    sim::setCalendarFramesPerSecond(1000 / 16); // the calendar keeps pace with the game clock
    start();
    for (int i = 0; i < 4 * 700; ++i)
        sim::runFrame(); // four loading passes of ten seconds
    ASSERT_GE(sim::outputLines().size(), 3u);
    EXPECT_EQ(sim::outputLines()[0], "FPS: 2\n");
    EXPECT_EQ(sim::outputLines()[1], "FPS: 1\n");
    EXPECT_EQ(sim::outputLines()[2], "FPS: 1\n");
    EXPECT_FALSE(sharedState.worldReady);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 600) << "no range moves while loading";
}

TEST_F(GovernorTest, TheLoadingAndReadyPassesMakeExactlyTheirCalls) {
    sim::world().loading = 1;
    start();
    sim::runFrame();
    std::vector<sim::Event> events = eventsOf(0);
    ASSERT_EQ(events.size(), 4u);
    expectSteps(std::vector<sim::Event>(events.begin(), events.begin() + 2),
                {call(native::loadingTest), call(native::loadingNoticeBegin)});
    EXPECT_EQ(events[2].hash, native::loadingNoticeText);
    ASSERT_EQ(events[2].arguments.size(), 1u);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed the text's address into this slot
    EXPECT_STREQ(reinterpret_cast<const char*>(events[2].arguments[0]), loadingMessage);
    EXPECT_TRUE(matches(events[3], waited(10000), nullptr));
    while (eventsOf(0).size() < 5)
        sim::runFrame();
    EXPECT_GE(sim::gameTime() - sim::frameMilliseconds(), 10000) << "not before ten seconds of game time";
    EXPECT_TRUE(matches(eventsOf(0)[4], waited(0), nullptr));

    startFresh();
    sim::world().guard = 1;
    sim::world().readiness = 1;
    start();
    sim::runFrame();
    expectSteps(0, {call(native::loadingTest), call(native::loadingNoticeClear), guard(),
                    call(native::playerIdQuery), call(native::readinessTest, {arg(7)}),
                    call(native::gameTimer), call(native::gameTimer), waited(0)});
    EXPECT_TRUE(sharedState.worldReady);
}

TEST_F(GovernorTest, ReadinessFollowsTheGuardAndTheReadinessTest) {
    const struct {
        int32_t guard, readiness;
        bool ready;
    } cases[] = {
        {.guard = 0, .readiness = 0, .ready = true},
        {.guard = 0, .readiness = 1, .ready = true},
        {.guard = 1, .readiness = 0, .ready = false},
        {.guard = 1, .readiness = 1, .ready = true},
    };
    start();
    for (auto c : cases) {
        sim::world().guard = c.guard;
        sim::world().readiness = c.readiness;
        sim::runFrame();
        EXPECT_EQ(sharedState.worldReady, c.ready) << c.guard << "," << c.readiness;
    }
}

TEST_F(GovernorTest, RangesShrinkToTheFloorAndGrowBackToTheirCeilings) {
    // Both ranges, each configured below, at, just above and well above the floor of 300.
    struct Case {
        const char* name;
        int32_t town, wilderness; // as configured: the ceilings
    };
    // clang-format off
    const Case cases[] = {
        {.name = "town below, wilderness above", .town = 250, .wilderness = 600},
        {.name = "town above, wilderness below", .town = 450, .wilderness = 250},
        {.name = "both at the floor",            .town = 300, .wilderness = 300},
        {.name = "both one above the floor",     .town = 301, .wilderness = 301},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh("[RANGE]\nDeletion_Range_In_Town=" + std::to_string(c.town) +
                   "\nDeletion_Range_Wilderness=" + std::to_string(c.wilderness) + "\n");
        const int32_t* ranges[] = {&sharedState.townDeletionRange, &sharedState.wildernessDeletionRange};
        const int32_t configured[] = {c.town, c.wilderness};
        start();
        // Poor: the calendar stands still, so no evaluation ever makes it healthy.
        int32_t began = sim::gameTime();
        sim::runFrames(1000 / 16 * 10);
        int32_t seconds = (sim::gameTime() - began) / 1000;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "town" : "wilderness");
            int32_t floor = std::min(configured[i], 300); // at or below the floor a range never moves
            EXPECT_LE(*ranges[i], configured[i]);
            EXPECT_GE(*ranges[i], std::max(floor, configured[i] - 10 * (seconds + 1)))
                << "at most 10 a second";
            if (configured[i] > 300) {
                EXPECT_LT(*ranges[i], configured[i]);
            }
        }
        sim::runFrames(1000 / 16 * 40);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(*ranges[i], std::min(configured[i], 300)) << (i == 0 ? "town" : "wilderness");

        // Healthy: an evaluation above 30 every second.
        sim::setCalendarFramesPerSecond(1000 / 16);
        began = sim::gameTime();
        sim::runFrames(1000 / 16 * 2);
        seconds = (sim::gameTime() - began) / 1000;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "town" : "wilderness");
            int32_t low = std::min(configured[i], 300);
            EXPECT_LE(*ranges[i], std::min(configured[i], low + 40 * (seconds + 1))) << "at most 40 a second";
            if (configured[i] > 300) {
                EXPECT_GT(*ranges[i], 300);
            }
        }
        sim::runFrames(1000 / 16 * 30);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(*ranges[i], configured[i]) << (i == 0 ? "town" : "wilderness");
    }
}

TEST_F(GovernorTest, WithTheGovernorOffTheRangesStayAsConfigured) {
    startFresh("[PERFORMANCE]\nShould_Use_Lowest_Acceptable_FPS=0\n");
    start();
    sim::runFrames(2000);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 600);
    EXPECT_EQ(sharedState.townDeletionRange, 300);
    for (const sim::Event& event : sim::record())
        EXPECT_NE(event.hash, native::gameTimer);
}

TEST_F(GovernorTest, AFirstCheckFiresOnlyIfTheWholeIntervalPassesBetweenItsReadings) {
    // Every other reading of the game timer is `between` later. Poor, the first pass checks the shrink
    // stopwatch alone (two readings); healthy, the health stopwatch and then the grow stopwatch
    // (four), and only the grow interval is short enough to fire.
    struct Case {
        const char* name;
        bool healthy;
        int32_t between;
        int readings;
        int32_t wildernessAfter; // from 600 when poor, from 500 when healthy
    };
    const Case cases[] = {
        {.name = "shrink, 99 ms", .healthy = false, .between = 99, .readings = 2, .wildernessAfter = 600},
        {.name = "shrink, 100 ms", .healthy = false, .between = 100, .readings = 2, .wildernessAfter = 599},
        {.name = "grow, 24 ms", .healthy = true, .between = 24, .readings = 4, .wildernessAfter = 500},
        {.name = "grow, 25 ms", .healthy = true, .between = 25, .readings = 4, .wildernessAfter = 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        if (c.healthy) {
            sharedState.frameRateHealthy = true;
            sharedState.wildernessDeletionRange = 500;
        }
        int readings = 0;
        sim::answer(native::gameTimer, [&readings, &c](const sim::NativeArguments&) {
            return sim::intAnswer(readings++ % 2 == 0 ? 1000 : 1000 + c.between);
        });
        start();
        sim::runFrame();
        EXPECT_EQ(readings, c.readings);
        EXPECT_EQ(sharedState.wildernessDeletionRange, c.wildernessAfter);
    }
}

TEST_F(GovernorTest, TheStopwatchesKeepTheirPaceAcrossTheTimersWrap) {
    auto shrinksIn = [this](int32_t startTime) {
        startFresh();
        sim::setGameTime(startTime);
        sim::startScript(governorThread);
        sim::runFrames(200);
        return 600 - sharedState.wildernessDeletionRange;
    };
    int steady = shrinksIn(1000000);
    EXPECT_GT(steady, 0);
    EXPECT_EQ(shrinksIn(2147483647 - 1600), steady) << "across the wrap";
    EXPECT_EQ(shrinksIn(2147483647 - 50), steady) << "starting right at the wrap";
}

// ---- the calendar clock moved while the game runs ----

// The governor's lines, verdicts and ranges, watched frame by frame.
struct WatchedGovernor {
    std::vector<int> lineFrames; // the frame each line was printed in
    std::vector<std::string> lines;
    int longestUnhealthy = 0; // frames in a row with frameRateHealthy false, after the warm-up
    int32_t lowestTown = INT32_MAX, lowestWilderness = INT32_MAX;
    int unhealthy = 0;

    void frame(bool watched) {
        size_t before = sim::outputLines().size();
        sim::runFrame();
        for (size_t i = before; i < sim::outputLines().size(); ++i) {
            lineFrames.push_back(sim::frameCount());
            lines.push_back(sim::outputLines()[i]);
        }
        if (!watched) return;
        unhealthy = sharedState.frameRateHealthy ? 0 : unhealthy + 1;
        longestUnhealthy = std::max(longestUnhealthy, unhealthy);
        lowestTown = std::min(lowestTown, sharedState.townDeletionRange);
        lowestWilderness = std::min(lowestWilderness, sharedState.wildernessDeletionRange);
    }
};

TEST_F(GovernorTest, AClockSetBackOrMovedForwardEvaluatesAtOnceAndTheLinesGoOnOnceASecond) {
    constexpr int framesPerSecond = 60;
    constexpr int warmUp = 10 * framesPerSecond + 20; // the last line 20 frames before the step
    constexpr int watched = 20 * framesPerSecond;
    struct Case {
        const char* name;
        int64_t step; // seconds added to the calendar before the frame after the warm-up
    };
    const Case cases[] = {
        {.name = "steady, for comparison", .step = 0},
        {.name = "set back 1 s", .step = -1},
        {.name = "set back 3600 s", .step = -3600},
        {.name = "moved forward 3600 s", .step = 3600},
    };
    WatchedGovernor steady;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh("[RANGE]\nDeletion_Range_In_Town=400\n"); // both ranges above the floor
        sim::setCalendarFramesPerSecond(framesPerSecond);
        start();
        WatchedGovernor run;
        for (int f = 0; f < warmUp; ++f)
            run.frame(false);
        ASSERT_EQ(sharedState.townDeletionRange, 400) << "back at the ceiling after the warm-up";
        ASSERT_EQ(sharedState.wildernessDeletionRange, 600) << "back at the ceiling after the warm-up";
        ASSERT_EQ(run.lineFrames.back(), warmUp - 19);
        size_t linesBefore = run.lines.size();
        sim::setCalendarSeconds(sim::calendarNow() + c.step);
        for (int f = 0; f < watched; ++f)
            run.frame(true);

        ASSERT_GT(run.lines.size(), linesBefore);
        if (c.step != 0) {
            EXPECT_EQ(run.lineFrames[linesBefore], warmUp + 1)
                << "evaluated in the first pass after the step";
            EXPECT_EQ(run.lines[linesBefore], "FPS: 20\n") << "the passes since the last evaluation";
        }
        // Every line counts the passes since the one before, and none is more than a second late.
        for (size_t i = linesBefore; i < run.lines.size(); ++i) {
            int since = run.lineFrames[i] - run.lineFrames[i - 1];
            EXPECT_LE(since, framesPerSecond) << "line " << i;
            EXPECT_EQ(run.lines[i], "FPS: " + std::to_string(since) + "\n") << "line " << i;
        }
        EXPECT_LT(sim::frameCount() - run.lineFrames.back(), framesPerSecond) << "the lines go on to the end";
        if (c.step == 0) {
            steady = run;
            EXPECT_GT(steady.longestUnhealthy, 0) << "the verdict lapses now and then at a steady rate too";
            continue;
        }
        EXPECT_LE(run.longestUnhealthy, steady.longestUnhealthy);
        EXPECT_GE(run.lowestTown, steady.lowestTown);
        EXPECT_GE(run.lowestWilderness, steady.lowestWilderness);
    }
}

TEST_F(GovernorTest, AnUnreadableCalendarMeansNoEvaluationWhileTheCountGoesOn) {
    // From load, and right after a step back, which evaluated: -1 is earlier than any stamp, and
    // still never evaluates.
    for (int64_t stepBack : {0, 3600}) {
        SCOPED_TRACE(testing::Message() << "stepped back " << stepBack << " s");
        startFresh();
        start();
        int64_t stamp = sim::calendarNow();
        size_t lines = 0;
        if (stepBack != 0) {
            stamp -= stepBack;
            sim::setCalendarSeconds(stamp);
            sim::runFrame();
            ASSERT_EQ(sim::outputLines(), std::vector<std::string>{"FPS: 1\n"});
            lines = 1;
        }
        sim::setCalendarSeconds(-1);
        sim::runFrames(50);
        EXPECT_EQ(sim::outputLines().size(), lines);
        sim::setCalendarSeconds(stamp + 5);
        sim::runFrame();
        ASSERT_EQ(sim::outputLines().size(), lines + 1);
        EXPECT_EQ(sim::outputLines().back(), "FPS: 51\n");
    }
}

} // namespace
