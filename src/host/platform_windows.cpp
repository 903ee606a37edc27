/*
 * Forwards settings, clock and output calls to Win32 and the C runtime, keeping no state.
 */
#include "platform.h"

#include <stdio.h>
#include <time.h>
#include <windows.h>

int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    // The API returns UINT; the cast turns 0xFFFFFFFF into -1.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

int64_t calendarSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

void writeOutput(const char* text) {
    // Unlike puts, fputs appends no newline.
    fputs(text, stdout);
    fflush(stdout);
}
