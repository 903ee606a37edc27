// The record of a game as the governor writes it (governor/record.h, docs/RECORD.md), read back by
// the project's reader: against a frame rate scripted pass by pass, with loading, a world not
// ready and a clock set back; and the file's faults, which change nothing the game sees.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/roster.h"
#include "player/linked_plugin.h"
#include "player/player.h"
#include "sim/categories.h"
#include "core/tracker_counts.h"
#include "governor/record.h"
#include "record/record.h"
#include "record/replay.h"
#include "support.h"

using namespace test;

namespace {

struct RecordTest : HostTest {
    void arrange() override { sim::recordFile().text = "the game before\n"; }
    void start() { sim::startScript(governorThread); }
    // One pass of the governor; while loading it sleeps 10000 ms, then waits for the next frame.
    void pass(bool loading) {
        sim::world().loading = loading ? 1 : 0;
        if (loading) {
            sim::setFrameMilliseconds(10000);
            sim::runFrame();
        }
        sim::setFrameMilliseconds(16);
        sim::runFrame();
        lowestWild = std::min(lowestWild, sharedState.wildernessDeletionRange);
    }
    // passes passes, the calendar moved by elapsed before the last, which evaluates.
    void second(int passes, int64_t elapsed = 1, bool loading = false) {
        for (int i = 1; i < passes; ++i)
            pass(loading);
        wildBeforeEvaluation = sharedState.wildernessDeletionRange;
        lowestBeforeEvaluation = lowestWild;
        sim::setCalendarSeconds(sim::calendarNow() + elapsed);
        pass(loading);
    }
    static record::Record read() { return record::parse(sim::recordFile().text); }
    int32_t lowestWild = INT32_MAX, wildBeforeEvaluation = 0, lowestBeforeEvaluation = 0;
};

std::string tokens(const record::Minute& minute) {
    std::string text;
    for (const record::Second& s : minute.seconds) {
        if (!text.empty()) text += ",";
        text +=
            std::to_string(s.count) + (s.good ? "g" : "") + (s.loading ? "l" : "") + (s.notReady ? "n" : "");
        if (s.elapsed != 1) text += "*" + std::to_string(s.elapsed);
    }
    return text;
}

TEST_F(RecordTest, TheFirstLinesSayWhatWasLoadedAndTheLastRecordIsKept) {
    startFresh("[RANGE]\nAdd_To_Tracking_Range=25\n[PERFORMANCE]\nLowest_Acceptable_FPS=40\n");
    // Every setting of the table in its order: its default, but for the two the file gives.
    std::string valuesRead;
    for (const Setting& s : settings)
        valuesRead += std::string(" ") + s.key + "=" +
                      (strcmp(s.key, "Add_To_Tracking_Range") == 0   ? "25"
                       : strcmp(s.key, "Lowest_Acceptable_FPS") == 0 ? "40"
                                                                     : std::to_string(s.defaultValue));
    start();
    sim::runFrame();
    EXPECT_EQ(sim::recordFile().previous, "the game before\n");
    EXPECT_EQ(sim::recordFile().text, "tarrow-record 1\n"
                                      "tarrow " TARROW_VERSION "\n"
                                      "started 1000000 1970-01-12 13:46:40\n"
                                      "settings-file present\n"
                                      "settings" +
                                          valuesRead + "\n");
    startFresh();
    start();
    sim::runFrame();
    EXPECT_EQ(read().settingsFile, "absent");
}

TEST_F(RecordTest, EachSecondAsCountedWithItsVerdictLoadingReadinessAndSpan) {
    start();
    for (int i = 0; i < 3; ++i)
        second(40);
    second(20);
    second(31); // above the default 30: good
    second(30); // at it: not good
    for (int i = 0; i < 3; ++i)
        second(1, 10, true); // a loading pass lasts 10 s; its own loading counts in the next second
    second(40);
    sim::world().guard = 1; // the world not ready
    second(40);
    sim::world().guard = 0;
    second(40);
    second(40, -3600); // the clock set back
    for (int i = 0; i < 46; ++i)
        second(40);
    ASSERT_EQ(read().minutes.size(), 0u) << "a line holds sixty seconds";
    second(40);

    record::Record r = read();
    ASSERT_EQ(r.minutes.size(), 1u);
    EXPECT_EQ(r.garbledLines, 0);
    EXPECT_FALSE(r.cutShort);
    std::string expected = "40g,40g,40g,20,31g,30,1*10,1l*10,1l*10,40gl,40gn,40gn,40g*-3600";
    for (int i = 0; i < 47; ++i)
        expected += ",40g";
    EXPECT_EQ(tokens(r.minutes[0]), expected);
    EXPECT_EQ(r.minutes[0].at, sharedState.secondStamp);
    // The poor stretch shrank the wilderness range; the line has its lowest and its last value.
    EXPECT_LT(lowestBeforeEvaluation, 600);
    EXPECT_EQ(r.minutes[0].wildLowest, lowestBeforeEvaluation);
    EXPECT_EQ(r.minutes[0].wildEnd, wildBeforeEvaluation);
    EXPECT_EQ(r.minutes[0].townLowest, 300);
}

TEST_F(RecordTest, HoldsAndReleasesAreTheTrackersCountsMadeInEachMinute) {
    start();
    pass(false); // the record starts from the counts as the governor's first pass finds them
    trackerCounts[TrackedWeapons].holds = 5;
    trackerCounts[TrackedHorses].releases = 2;
    for (int i = 0; i < 60; ++i)
        second(40);
    trackerCounts[TrackedWeapons].holds += 3;
    trackerCounts[TrackedObjects].releases = 7;
    for (int i = 0; i < 60; ++i)
        second(40);
    record::Record r = read();
    ASSERT_EQ(r.minutes.size(), 2u);
    const int64_t firstHolds[] = {0, 5, 0, 0, 0}, firstReleases[] = {0, 0, 0, 0, 2};
    const int64_t secondHolds[] = {0, 3, 0, 0, 0}, secondReleases[] = {7, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(firstHolds, firstHolds + 5, r.minutes[0].holds));
    EXPECT_TRUE(std::equal(firstReleases, firstReleases + 5, r.minutes[0].releases));
    EXPECT_TRUE(std::equal(secondHolds, secondHolds + 5, r.minutes[1].holds));
    EXPECT_TRUE(std::equal(secondReleases, secondReleases + 5, r.minutes[1].releases));
    EXPECT_EQ(r.minutes[1].number, 2);
}

// What the game saw of a run: every call and wait of the governor.
std::string gameSaw() {
    std::string text;
    for (const sim::Event& event : sim::record())
        if (event.kind == sim::EventKind::Native || event.kind == sim::EventKind::Wait)
            text += std::to_string(event.hash) + "/" + std::to_string(event.milliseconds) + " ";
    return text;
}

TEST_F(RecordTest, NoFileAFullDiskOrTheCapChangeNothingTheGameSeesAndEndTheRecordForGood) {
    auto play = [&](int minutes) {
        start();
        for (int i = 0; i < minutes * 60; ++i)
            second(i % 7 == 0 ? 20 : 40, 1, i % 50 == 49);
        return gameSaw();
    };
    std::string withRecord = play(3);
    ASSERT_EQ(read().minutes.size(), 3u);

    struct Case {
        const char* what;
        bool opens;
        int64_t room;
    } cases[] = {{"no file", false, -1}, {"a disk full in the first minute", true, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFresh();
        sim::recordFile().opens = c.opens;
        sim::recordFile().room = c.room;
        EXPECT_EQ(play(3), withRecord);
        EXPECT_EQ(sim::recordFile().openings, 1);
        EXPECT_EQ(sim::recordFile().appends, c.opens ? 6 : 0) << "five first lines, one that failed, no more";
        if (c.opens) {
            EXPECT_EQ(sim::recordFile().text.size(), static_cast<size_t>(c.room)) << "what the disk took";
        } else {
            EXPECT_EQ(sim::recordFile().text, "the game before\n") << "the last record, left as it was";
        }
    }
}

TEST_F(RecordTest, TheFileStopsAtOneMebibyteWithALastLineSayingSo) {
    start();
    int seconds = 0;
    while (sim::recordFile().text.size() < static_cast<size_t>(recordCap) - 4096) {
        second(1);
        ++seconds;
    }
    for (int i = 0; i < 60 * 60; ++i)
        second(1);
    const std::string& text = sim::recordFile().text;
    EXPECT_LE(text.size(), static_cast<size_t>(recordCap));
    EXPECT_GT(text.size(), static_cast<size_t>(recordCap) - 512);
    const std::string last = "capped: the record stops here, at 1 MiB\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    int appends = sim::recordFile().appends;
    for (int i = 0; i < 120; ++i)
        second(1);
    EXPECT_EQ(sim::recordFile().appends, appends) << "nothing more is tried";
    record::Record r = read();
    EXPECT_TRUE(r.capped);
    EXPECT_EQ(r.garbledLines, 0);
    ASSERT_FALSE(r.minutes.empty());
    EXPECT_EQ(r.minutes.back().number, static_cast<int>(r.minutes.size()));
    EXPECT_GT(seconds, 60 * 60 * 24) << "a day of play fits";
}

} // namespace

namespace {

// A ride of a built-in scenario with the plugin linked in: each minute line's holds and releases
// per category are those the world saw each tracker make, up to the frame of the minute's last FPS
// line (the governor runs last in a frame).
TEST(RecordOfARide, HoldsAndReleasesPerCategoryAreTheWorldsMinuteByMinute) {
    player::Scenario scenario;
    std::string error;
    ASSERT_TRUE(player::builtInByName("town-and-trail", &scenario, &error)) << error;
    player::LinkedPlugin plugin{nullptr};
    player::Run run = player::play(scenario, player::PlayOptions{}, player::linkedPluginHooks(&plugin));
    record::Record r = record::parse(sim::recordFile().text);
    ASSERT_GE(r.minutes.size(), 1u) << "two minutes, ten seconds of them one loading evaluation";
    int32_t from = -1;
    for (const record::Minute& minute : r.minutes) {
        SCOPED_TRACE("minute " + std::to_string(minute.number));
        size_t last = static_cast<size_t>(minute.number) * record::secondsPerLine - 1;
        ASSERT_LT(last, run.output.size());
        int32_t to = run.output[last].gameTime;
        int64_t holds[record::categoryCount] = {}, releases[record::categoryCount] = {};
        for (const sim::Change& change : sim::history()) {
            int category = sim::categoryOfScript(change.script); // the tracker that made it
            if (change.kind == sim::ChangeKind::Cleared || category >= sim::categoryCount) continue;
            if (change.gameTime <= from || change.gameTime > to) continue;
            ++(change.kind == sim::ChangeKind::Held ? holds : releases)[category];
        }
        for (int c = 0; c < record::categoryCount; ++c) {
            EXPECT_EQ(minute.holds[c], holds[c]) << record::categoryNames[c];
            EXPECT_EQ(minute.releases[c], releases[c]) << record::categoryNames[c];
        }
        for (size_t s = 0; s < minute.seconds.size(); ++s)
            EXPECT_EQ("FPS: " + std::to_string(minute.seconds[s].count),
                      run.output[static_cast<size_t>(minute.number - 1) * record::secondsPerLine + s].text);
        from = to;
    }
    int64_t released = 0;
    for (const record::Minute& minute : r.minutes)
        for (int64_t n : minute.releases)
            released += n;
    EXPECT_GT(released, 0) << "the ride releases something within its first minute";
}

} // namespace

namespace {

// The replay plays a record's frame counts and loading through the governor again: with the
// settings the game had, its ranges at each minute's end are the recorded ones, give or take the
// few units that the replay's evenly spaced frames move them; with a lower Lowest_Acceptable_FPS
// the poor stretch keeps more.
TEST(RecordReplay, WithTheGamesOwnSettingsItGivesBackTheGamesRanges) {
    player::Scenario scenario;
    std::string error;
    ASSERT_TRUE(player::builtInByName("shootout", &scenario, &error)) << error;
    player::LinkedPlugin plugin{nullptr};
    player::play(scenario, player::PlayOptions{}, player::linkedPluginHooks(&plugin));
    record::Record game = record::parse(sim::recordFile().text);
    ASSERT_GE(game.minutes.size(), 1u);
    const record::Minute& first = game.minutes[0];
    ASSERT_LT(first.wildLowest, 600) << "the fight shrinks the range";

    record::Replay asPlayed = record::replay(game, nullptr);
    ASSERT_EQ(asPlayed.seconds.size(), first.seconds.size() * game.minutes.size());
    const record::ReplaySecond& end = asPlayed.seconds[first.seconds.size() - 1];
    EXPECT_NEAR(end.wild, first.wildEnd, 5);
    EXPECT_NEAR(end.town, first.townEnd, 5);
    int32_t lowest = 600;
    for (size_t s = 0; s < first.seconds.size(); ++s)
        lowest = std::min(lowest, asPlayed.seconds[s].wild);
    EXPECT_NEAR(lowest, first.wildLowest, 5);

    record::Replay lower = record::replay(game, std::vector<record::Setting>{{"Lowest_Acceptable_FPS", 15}});
    EXPECT_GT(lower.keepingShare, asPlayed.keepingShare + 0.1);
    EXPECT_EQ(record::replayCsv(asPlayed), record::replayCsv(record::replay(game, nullptr)))
        << "deterministic";
    EXPECT_EQ(record::replayCsv(asPlayed).substr(0, 35), "time,fps,loading,keeping,town,wild\n");
}

} // namespace
