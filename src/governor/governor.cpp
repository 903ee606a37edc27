// The governor: counts frames, judges the frame rate once per calendar second, tells the trackers
// when the world is ready, and walks both live deletion ranges between 300 and their ceilings.
// It is the only writer of SharedState after load, and writes the record of the game (record.h).
#include <stdio.h>

#include "core/roster.h"
#include "core/shared_state.h"
#include "governor.h"
#include "host/native_call.h"
#include "host/natives.h"
#include "host/platform.h"
#include "record.h"

constexpr int32_t healthInterval = 5000; // a healthy verdict lapses after this much game time
constexpr int32_t growInterval = 25;
constexpr int32_t shrinkInterval = 100;

const char loadingMessage[] = "Tarrow Initializing...";

// An interval timer on the game clock, measured from its first check after it last fired.
struct Stopwatch {
    bool restart;
    int32_t startTime;
};

static bool stopwatchFires(Stopwatch& stopwatch, int32_t interval) {
    if (stopwatch.restart) {
        stopwatch.startTime = callInt(native::gameTimer);
        stopwatch.restart = false;
    }
    int32_t now = callInt(native::gameTimer);
    // Elapsed time modulo 2^32: right across the timer's wrap, where start + interval would overflow.
    int32_t elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(stopwatch.startTime));
    if (elapsed < interval) return false;
    stopwatch.restart = true;
    return true;
}

static void countFrame() {
    ++sharedState.frameCounter;
    int64_t now = calendarSeconds();
    if (now == -1) return; // the clock cannot be read: no evaluation, the count goes on
    // A reading earlier than the stamp means the clock was set back: count it as a second gone by,
    // or nothing would be judged until the clock caught up again.
    double sinceStamp = static_cast<double>(now) - static_cast<double>(sharedState.secondStamp);
    if (sinceStamp >= 0.0 && sinceStamp < 1.0) return;

    char line[32];
    snprintf(line, sizeof line, "FPS: %d\n", static_cast<int>(sharedState.frameCounter));
    writeOutput(line);
    int32_t counted = sharedState.frameCounter;
    bool good = counted > sharedState.lowestAcceptableFps;
    if (good) sharedState.frameRateHealthy = true;
    sharedState.frameCounter = 0;
    int64_t stamp = sharedState.secondStamp;
    sharedState.secondStamp = calendarSeconds();
    recordSecond(counted, good, now - stamp);
}

static bool worldIsReady() {
    if (callInt(native::guardQuery) == 0) return true;
    int32_t playerId = callInt(native::playerIdQuery);
    return callInt(native::readinessTest, playerId) != 0;
}

static void growRanges() {
    if (sharedState.townDeletionRange < sharedState.townDeletionCeiling) ++sharedState.townDeletionRange;
    if (sharedState.wildernessDeletionRange < sharedState.wildernessDeletionCeiling)
        ++sharedState.wildernessDeletionRange;
}

static void shrinkRanges() {
    if (sharedState.townDeletionRange > deletionRangeFloor) --sharedState.townDeletionRange;
    if (sharedState.wildernessDeletionRange > deletionRangeFloor) --sharedState.wildernessDeletionRange;
}

void governorThread() {
    Stopwatch healthTimer = {true, 0};
    Stopwatch growTimer = {true, 0};
    Stopwatch shrinkTimer = {true, 0};
    recordStart();
    for (;;) {
        countFrame();
        if (sharedState.frameRateHealthy && stopwatchFires(healthTimer, healthInterval))
            sharedState.frameRateHealthy = false;

        if (callInt(native::loadingTest) != 0) {
            sharedState.worldReady = false;
            callVoid(native::loadingNoticeBegin);
            callVoid(native::loadingNoticeText, loadingMessage);
            recordPass(true);
            scriptWait(pauseMilliseconds);
            scriptWait(0);
            continue;
        }

        callVoid(native::loadingNoticeClear);
        sharedState.worldReady = worldIsReady();
        if (sharedState.governorEnabled) {
            if (sharedState.frameRateHealthy) {
                if (stopwatchFires(growTimer, growInterval)) growRanges();
            } else {
                if (stopwatchFires(shrinkTimer, shrinkInterval)) shrinkRanges();
            }
        }
        recordPass(false);
        scriptWait(0);
    }
}
