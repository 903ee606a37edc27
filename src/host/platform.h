// The platform seams: the settings reader, the calendar clock, standard output and the record file.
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

// The record of a game (governor/record.h): KelmTarrow.log in the current folder. Opening it moves
// the last load's record aside to KelmTarrow-previous.log first, then makes a new file that others
// may read but not write, so a second copy of the plugin cannot open it; a last record that cannot
// be moved is never written over. False: no record this load (the folder takes no file, or another
// program or copy holds it).
bool openRecordFile();
// Appends length bytes, whole; false when they could not all be written (a full disk).
bool appendRecordFile(const char* text, int length);

// Whether the settings file at path is there and can be opened for reading, as the load found it.
enum class SettingsFileState { Absent, Present, Unreadable };
SettingsFileState settingsFileState(const char* path);

// The calendar time as the player's clock shows it, "YYYY-MM-DD HH:MM:SS" ("?" when it cannot be
// told), into text of size bytes.
void calendarText(int64_t seconds, char* text, int size);
