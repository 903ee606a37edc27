// The platform seams for tarrow-check on Linux: the settings through the project's own reader,
// which reads as Windows' GetPrivateProfileIntA does; no console window to keep open.
#include <stdio.h>
#include <time.h>

#include <string>

#include "check.h"
#include "host/platform.h"
#include "host/profile_reader.h"

int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    if (path == nullptr) return defaultValue;
    std::string file = path; // the plugin names its file the Windows way, ".\KelmTarrow.ini"
    for (char& c : file)
        if (c == '\\') c = '/';
    return profileIntFromFile(file.c_str(), section, key, defaultValue);
}

int64_t calendarSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

void writeOutput(const char* text) {
    fputs(text, stdout);
}

bool tarrowcheck::aloneOnConsole() {
    return false;
}
