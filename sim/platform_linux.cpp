// The platform seams for the Linux build: the calendar clock, standard output and the record file
// from the stand-in host. The settings file comes through our own reader
// (src/host/platform_linux_settings.cpp).
#include <time.h>

#include <stdio.h>

#include "host/platform.h"
#include "sim.h"
#include "sim_internal.h"

int64_t calendarSeconds() {
    return sim::calendarNow();
}

void writeOutput(const char* text) {
    sim::detail::appendOutput(text);
}

bool openRecordFile() {
    sim::RecordFile& file = sim::recordFile();
    ++file.openings;
    if (!file.opens) return false;
    file.previous = file.text;
    file.text.clear();
    file.open = true;
    return true;
}

bool appendRecordFile(const char* text, int length) {
    sim::RecordFile& file = sim::recordFile();
    ++file.appends;
    if (!file.open || length < 0) return false;
    if (file.room >= 0 && length > file.room) {
        file.text.append(text, static_cast<size_t>(file.room)); // as a full disk takes what fits
        file.room = 0;
        return false;
    }
    file.text.append(text, static_cast<size_t>(length));
    if (file.room >= 0) file.room -= length;
    return true;
}

// UTC, so that the tests read the same text on every machine.
void calendarText(int64_t seconds, char* text, int size) {
    time_t at = static_cast<time_t>(seconds);
    tm utc;
    if (size <= 0) return;
    if (gmtime_r(&at, &utc) == nullptr ||
        strftime(text, static_cast<size_t>(size), "%Y-%m-%d %H:%M:%S", &utc) == 0)
        snprintf(text, static_cast<size_t>(size), "?");
}
