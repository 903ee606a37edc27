// The platform seams for the Linux build: the settings file through our own reader, the calendar
// clock and standard output from the stand-in host.
#include <string>

#include "host/platform.h"
#include "host/profile_reader.h"
#include "sim.h"
#include "sim_internal.h"

int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    if (path == nullptr) return profileIntFromFile(path, section, key, defaultValue);
    // The plugin names its file the Windows way, ".\KelmTarrow.ini".
    std::string file = path;
    for (char& c : file)
        if (c == '\\') c = '/';
    return profileIntFromFile(file.c_str(), section, key, defaultValue);
}

int64_t calendarSeconds() {
    return sim::calendarNow();
}

void writeOutput(const char* text) {
    sim::detail::appendOutput(text);
}
