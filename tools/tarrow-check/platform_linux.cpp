// The plugin's platform seams for tarrow-check on Linux: the calendar clock and standard output.
// The settings come through the project's reader (src/host/platform_linux_settings.cpp).
#include <stdio.h>
#include <time.h>

#include "host/platform.h"

int64_t calendarSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

void writeOutput(const char* text) {
    fputs(text, stdout);
}
