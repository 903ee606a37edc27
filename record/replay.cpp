/*
 * Plays a parsed record again through the governor script in the simulated host and gathers what
 * the governor decided in each recorded second. Both public overloads share one routine: it resets
 * the simulation and the plugin's state, applies the settings, starts the governor, then turns
 * each second into simulated frames. The simulation and sharedState are global, so one replay has
 * to end before another begins. The result is plain data, which can also be written as CSV.
 */
#include "replay.h"

#include <math.h>
#include <stdio.h>

#include "core/plugin_state.h"
#include "core/roster.h"
#include "core/shared_state.h"
#include "sim/sim.h"

namespace record {

namespace {

constexpr int32_t loadingPassMs = 10000; // the governor's own wait while the game loads

// One pass of the governor; the game time it took, in milliseconds.
int32_t runPass(bool loading, int32_t passMs) {
    sim::world().loading = loading ? 1 : 0;
    if (!loading) {
        sim::setFrameMilliseconds(passMs);
        sim::runFrame();
        return passMs;
    }
    // The pass sleeps 10000 ms, then waits for the next frame.
    sim::setFrameMilliseconds(loadingPassMs);
    sim::runFrame();
    // This short second frame ends the wait after the sleep, which is why a loading pass costs
    // 10001 ms.
    sim::setFrameMilliseconds(1);
    sim::runFrame();
    return loadingPassMs + 1;
}

} // namespace

namespace {

Replay play(const Record& record, const char* settingsFile, const std::vector<Setting>* values) {
    std::vector<const Second*> all;
    for (const Minute& minute : record.minutes)
        for (const Second& second : minute.seconds)
            all.push_back(&second);

    sim::reset();
    sim::recordFile().opens = false; // the replay writes no record of its own
    // Rows count their time from 0, so the base used for a record without a start does not show in
    // them.
    int64_t calendar = record.hasStart ? record.started : 1000000;
    sim::setCalendarSeconds(calendar);
    resetPluginState(settingsFile != nullptr && *settingsFile ? settingsFile : nullptr);
    if (values != nullptr) {
        // Goes over the plugin's settings, not the given values: a key the plugin does not know is
        // ignored, a missing one takes its default, and of duplicates the last wins.
        for (const ::Setting& setting : settings) {
            int32_t value = setting.defaultValue;
            for (const Setting& given : *values)
                if (given.key == setting.key) value = given.value;
            if (setting.flag) {
                sharedState.*setting.flag = value != 0;
            } else {
                sharedState.*setting.value = value;
                if (setting.ceiling) sharedState.*setting.ceiling = value;
            }
        }
    }
    sim::startScript(governorThread);

    Replay result;
    result.governorEnabled = sharedState.governorEnabled;
    result.lowestAcceptableFps = sharedState.lowestAcceptableFps;
    double keptMs = 0, outsideMs = 0;
    int64_t time = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Second& second = *all[i];
        bool nextLoading = i + 1 < all.size() ? all[i + 1]->loading : second.loading;
        // A second that counted no frame still needs one pass, the one that evaluates it.
        int32_t passes = second.count < 1 ? 1 : second.count;
        if (passes > replayPassLimit) {
            passes = replayPassLimit;
            result.cut = true;
        }
        int64_t spanMs = (second.elapsed > 0 ? second.elapsed : 1) * 1000;
        // Whole milliseconds, at least 1: a count of 30 over one second gives 30 passes of 33 ms,
        // 990 ms in all, while a count of 2000 would give 0 and is raised to 1.
        int32_t passMs = static_cast<int32_t>(spanMs / passes > 0 ? spanMs / passes : 1);
        double secondKept = 0, secondOutside = 0;
        for (int32_t pass = 1; pass <= passes; ++pass) {
            // The counted second's loading is that of the passes before its evaluation; the
            // evaluating pass's own loading test counts in the next second.
            bool loading = pass < passes ? second.loading : nextLoading;
            // The calendar moves on just before the last pass, so that this pass is the one that
            // finds a new second.
            if (pass == passes) {
                calendar += second.elapsed;
                time += second.elapsed;
                sim::setCalendarSeconds(calendar);
            }
            int32_t ms = runPass(loading, passMs);
            if (loading) {
                result.loadingSeconds += ms / 1000.0;
                continue;
            }
            secondOutside += ms;
            // Read after the pass, so its time is credited by the verdict it left behind; with the
            // governor off, all of it counts as kept.
            if (sharedState.frameRateHealthy || !sharedState.governorEnabled) secondKept += ms;
        }
        keptMs += secondKept;
        outsideMs += secondOutside;
        ReplaySecond row;
        row.time = time;
        row.count = second.count;
        row.loading = second.loading;
        // With 20 of 30 passes of 33 ms kept, 660 of 990 ms gives 67; a second spent wholly in
        // loading gives 0.
        row.keeping = secondOutside > 0 ? static_cast<int>(lround(100 * secondKept / secondOutside)) : 0;
        row.town = sharedState.townDeletionRange;
        row.wild = sharedState.wildernessDeletionRange;
        result.seconds.push_back(row);
    }
    result.keepingShare = outsideMs > 0 ? keptMs / outsideMs : 0;
    sim::reset();
    return result;
}

} // namespace

Replay replay(const Record& record, const char* settingsFile) {
    return play(record, settingsFile, nullptr);
}

Replay replay(const Record& record, const std::vector<Setting>& values) {
    return play(record, nullptr, &values);
}

std::string replayCsv(const Replay& replay) {
    std::string csv = "time,fps,loading,keeping,town,wild\n";
    char row[128];
    for (const ReplaySecond& s : replay.seconds) {
        snprintf(row, sizeof row, "%lld,%d,%d,%d,%d,%d\n", static_cast<long long>(s.time),
                 static_cast<int>(s.count), s.loading ? 1 : 0, s.keeping, s.town, s.wild);
        csv += row;
    }
    return csv;
}

} // namespace record
