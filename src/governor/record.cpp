/*
 * Turns the governor's per-second verdicts into lines of text and appends them to the record file.
 * recordStart opens the file, writes the header and sets the baselines. After that, recordPass
 * gathers flags and range lows on each pass, and recordSecond turns them into one entry of the
 * line in the buffer. A full line gets its tail in endLine and goes out through put, which alone
 * moves record.writing from true to false during a game. Once it is false, recordSecond returns at
 * once.
 */
#include "record.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/shared_state.h"
#include "core/tracker_counts.h"
#include "host/platform.h"

#ifndef TARROW_VERSION
#error "TARROW_VERSION: the build names Tarrow's version"
#endif

namespace {

const char capLine[] = "capped: the record stops here, at 1 MiB\n";
constexpr int capLineLength = sizeof capLine - 1;

constexpr int lineCapacity = 4096;
// Room kept for the end of a line of seconds: the ranges and ten counts. A line ends early rather
// than overflow (it holds sixty seconds with room to spare).
constexpr int lineTailRoom = 512;

struct RecordState {
    bool writing;    // opened, and every write so far went whole
    bool capped;     // the cap line is written
    int32_t written; // bytes in the file
    int lines;       // lines of seconds written
    int seconds;     // evaluations in the line being built
    int lineLength;
    char line[lineCapacity];
    bool loadingSeen, notReadySeen;       // since the last evaluation
    int32_t townLowest, wildernessLowest; // since the last line
    TrackerCounts countsAtLine[trackedCategoryCount];
};

RecordState record;

void put(const char* text, int length) {
    if (!record.writing) return;
    // Room for the 40-byte cap line is held back, so ordinary text may fill the file up to byte
    // 1048536 and the cap line still fits within recordCap.
    if (record.written + length > recordCap - capLineLength) {
        if (appendRecordFile(capLine, capLineLength)) record.written += capLineLength;
        record.capped = true;
        record.writing = false;
        return;
    }
    if (!appendRecordFile(text, length)) {
        record.writing = false; // a full disk: tried no more
        return;
    }
    record.written += length;
}

void putLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void putLine(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // vsnprintf returns the length it wanted, not what it stored. Text cut here loses its newline,
    // so a header line must stay under 1024 bytes.
    if (length >= static_cast<int>(sizeof text)) length = sizeof text - 1;
    put(text, length);
}

void append(const char* format, ...) __attribute__((format(printf, 1, 2)));
void append(const char* format, ...) {
    int room = lineCapacity - record.lineLength;
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(record.line + record.lineLength, static_cast<size_t>(room), format, arguments);
    va_end(arguments);
    // Cut text advances lineLength by room - 1 only, so it stops at 4095 at most and room never
    // falls below 1.
    if (length > 0) record.lineLength += length < room ? length : room - 1;
}

void startLine() {
    record.seconds = 0;
    record.lineLength = 0;
    record.townLowest = sharedState.townDeletionRange;
    record.wildernessLowest = sharedState.wildernessDeletionRange;
    // The number counts lines, not clock minutes: entries that span several seconds make a line
    // cover more than one.
    append("minute=%d fps=", record.lines + 1);
}

void endLine() {
    append(" at=%lld town=%d,%d wild=%d,%d", static_cast<long long>(sharedState.secondStamp),
           static_cast<int>(record.townLowest), static_cast<int>(sharedState.townDeletionRange),
           static_cast<int>(record.wildernessLowest), static_cast<int>(sharedState.wildernessDeletionRange));
    TrackerCounts now[trackedCategoryCount];
    memcpy(now, trackerCounts, sizeof now); // one reading, one pass old at most
    for (int pass = 0; pass < 2; ++pass) {
        append(pass == 0 ? " holds=" : " releases=");
        for (int c = 0; c < trackedCategoryCount; ++c) {
            // Unsigned subtraction stays right when a counter wraps: from 4294967295 to 2 gives 3.
            uint32_t made = pass == 0 ? now[c].holds - record.countsAtLine[c].holds
                                      : now[c].releases - record.countsAtLine[c].releases;
            append(c == 0 ? "%u" : ",%u", static_cast<unsigned>(made));
        }
    }
    append("\n");
    // The baseline is the same copy that was printed, so a hold made since then is counted in the
    // next line, neither lost nor counted twice.
    memcpy(record.countsAtLine, now, sizeof now);
    put(record.line, record.lineLength);
    ++record.lines;
    startLine();
}

} // namespace

void recordStart() {
    record.writing = openRecordFile();
    if (!record.writing) return;
    char started[64];
    calendarText(sharedState.secondStamp, started, sizeof started);
    // Indexed by settingsFileAtLoad, so the order must match the values of SettingsFileState.
    static const char* const fileStates[] = {"absent", "present", "unreadable"};
    putLine("tarrow-record %d\n", recordFormatVersion);
    putLine("tarrow %s\n", TARROW_VERSION);
    putLine("started %lld %s\n", static_cast<long long>(sharedState.secondStamp), started);
    putLine("settings-file %s\n", fileStates[settingsFileAtLoad]);
    char values[768];
    int length = snprintf(values, sizeof values, "settings");
    for (const Setting& setting : settings) {
        int value = setting.flag ? static_cast<int>(sharedState.*setting.flag)
                                 : static_cast<int>(sharedState.*setting.value);
        // length can pass the buffer's size when text is cut; without this test the size left
        // would wrap to a huge number.
        if (length < static_cast<int>(sizeof values))
            length += snprintf(values + length, sizeof values - static_cast<size_t>(length), " %s=%d",
                               setting.key, value);
    }
    putLine("%s\n", values);
    memcpy(record.countsAtLine, trackerCounts, sizeof record.countsAtLine);
    startLine();
}

void recordSecond(int32_t count, bool good, int64_t elapsed) {
    if (!record.writing) return;
    // A count of 58 judged good over one second gives "58g"; a count of 1 after a ten-second
    // loading wait, not good, gives "1l*10". A clock set back gives a negative span.
    append("%s%d", record.seconds == 0 ? "" : ",", static_cast<int>(count));
    if (good) append("g");
    if (record.loadingSeen) append("l");
    if (record.notReadySeen) append("n");
    if (elapsed != 1) append("*%lld", static_cast<long long>(elapsed));
    record.loadingSeen = record.notReadySeen = false;
    ++record.seconds;
    if (record.seconds >= recordSecondsPerLine || record.lineLength > lineCapacity - lineTailRoom) endLine();
}

// Runs after recordSecond within a pass, so what it notes belongs to the next entry. Loading also
// clears worldReady, hence the else: a loading pass is marked "l" alone, though one entry can
// carry both letters from different passes.
void recordPass(bool loading) {
    if (loading) {
        record.loadingSeen = true;
    } else if (!sharedState.worldReady) {
        record.notReadySeen = true;
    }
    if (sharedState.townDeletionRange < record.townLowest) record.townLowest = sharedState.townDeletionRange;
    if (sharedState.wildernessDeletionRange < record.wildernessLowest)
        record.wildernessLowest = sharedState.wildernessDeletionRange;
}

// Zeroes the trackers' own rows too, so no tracker may be running.
void resetRecordState() {
    record = RecordState{};
    for (TrackerCounts& counts : trackerCounts)
        counts = TrackerCounts{};
}
