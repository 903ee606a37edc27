// The platform seams for the Linux build: the calendar clock and standard output from the stand-in
// host. The settings file comes through our own reader (src/host/platform_linux_settings.cpp).
#include "host/platform.h"
#include "sim.h"
#include "sim_internal.h"

int64_t calendarSeconds() {
    return sim::calendarNow();
}

void writeOutput(const char* text) {
    sim::detail::appendOutput(text);
}
