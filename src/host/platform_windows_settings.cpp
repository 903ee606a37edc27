// The settings seams on Windows, for the shipped module and the check: GetPrivateProfileIntA, and
// whether the file is there to be read.
#include <windows.h>

#include "platform.h"

int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

SettingsFileState settingsFileState(const char* path) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return SettingsFileState::Absent;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SettingsFileState::Unreadable;
    CloseHandle(file);
    return SettingsFileState::Present;
}
