// The governor in the stand-in host, with the game clock and the calendar clock in the test's hands.
#include <string>

#include "core/roster.h"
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
        sim::reset();
        loadSettingsFrom("");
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
    EXPECT_STREQ(reinterpret_cast<const char*>(events[2].arguments[0]), "Tarrow Initializing...");
    EXPECT_TRUE(matches(events[3], waited(10000), nullptr));
    while (eventsOf(0).size() < 5)
        sim::runFrame();
    EXPECT_GE(sim::gameTime() - sim::frameMilliseconds(), 10000) << "not before ten seconds of game time";
    EXPECT_TRUE(matches(eventsOf(0)[4], waited(0), nullptr));

    sim::reset();
    loadSettingsFrom("");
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
    } cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, true}};
    start();
    for (auto c : cases) {
        sim::world().guard = c.guard;
        sim::world().readiness = c.readiness;
        sim::runFrame();
        EXPECT_EQ(sharedState.worldReady, c.ready) << c.guard << "," << c.readiness;
    }
}

TEST_F(GovernorTest, RangesShrinkToTheFloorAndGrowBackToTheirCeilings) {
    loadSettingsFrom("[RANGE]\nDeletion_Range_In_Town=250\nDeletion_Range_Wilderness=600\n");
    start();
    // Poor: the calendar stands still, so no evaluation ever makes it healthy.
    int32_t began = sim::gameTime();
    sim::runFrames(1000 / 16 * 10);
    int32_t seconds = (sim::gameTime() - began) / 1000;
    EXPECT_EQ(sharedState.townDeletionRange, 250) << "at or below the floor it never moves";
    EXPECT_LT(sharedState.wildernessDeletionRange, 600);
    EXPECT_GE(sharedState.wildernessDeletionRange, 600 - 10 * (seconds + 1)) << "at most 10 a second";
    sim::runFrames(1000 / 16 * 40);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 300);

    // Healthy: an evaluation above 30 every second.
    sim::setCalendarFramesPerSecond(1000 / 16);
    began = sim::gameTime();
    sim::runFrames(1000 / 16 * 4);
    seconds = (sim::gameTime() - began) / 1000;
    EXPECT_GT(sharedState.wildernessDeletionRange, 300);
    EXPECT_LE(sharedState.wildernessDeletionRange, 300 + 40 * (seconds + 1)) << "at most 40 a second";
    sim::runFrames(1000 / 16 * 30);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 600);
    EXPECT_EQ(sharedState.townDeletionRange, 250);
}

TEST_F(GovernorTest, WithTheGovernorOffTheRangesStayAsConfigured) {
    loadSettingsFrom("[PERFORMANCE]\nShould_Use_Lowest_Acceptable_FPS=0\n");
    start();
    sim::runFrames(2000);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 600);
    EXPECT_EQ(sharedState.townDeletionRange, 300);
    for (const sim::Event& event : sim::record())
        EXPECT_NE(event.hash, native::gameTimer);
}

TEST_F(GovernorTest, AFirstCheckFiresOnlyIfTheWholeIntervalPassesBetweenItsReadings) {
    for (int32_t between : {99, 100}) {
        SCOPED_TRACE(between);
        sim::reset();
        loadSettingsFrom("");
        int readings = 0;
        sim::answer(native::gameTimer, [&readings, between](const sim::NativeArguments&) {
            return sim::intAnswer(readings++ % 2 == 0 ? 1000 : 1000 + between);
        });
        start();
        sim::runFrame();
        EXPECT_EQ(readings, 2);
        EXPECT_EQ(sharedState.wildernessDeletionRange, between >= 100 ? 599 : 600);
    }
}

TEST_F(GovernorTest, TheStopwatchesKeepTheirPaceAcrossTheTimersWrap) {
    auto shrinksIn = [](int32_t startTime) {
        sim::reset();
        loadSettingsFrom("");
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

TEST_F(GovernorTest, AnUnreadableCalendarMeansNoEvaluationWhileTheCountGoesOn) {
    start();
    sim::setCalendarSeconds(-1);
    sim::runFrames(50);
    EXPECT_TRUE(sim::outputLines().empty());
    sim::setCalendarSeconds(1000000 + 5);
    sim::runFrame();
    EXPECT_EQ(sim::outputLines(), std::vector<std::string>{"FPS: 51\n"});
}

} // namespace
