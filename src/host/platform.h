// The platform seams: the settings reader, the calendar clock and standard output.
// The Windows build implements them with GetPrivateProfileIntA, the C runtime's time and stdout
// (platform_windows.cpp); the Linux test build links the stand-in host's versions instead.
#pragma once
#include <stdint.h>

// GetPrivateProfileIntA(section, key, defaultValue, path).
int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path);

// The C runtime's time(nullptr): whole calendar seconds, -1 when the clock cannot be read.
int64_t calendarSeconds();

// Writes text to standard output as it is, and flushes, so a line is seen when it is written.
void writeOutput(const char* text);
