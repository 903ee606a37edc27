// The settings seam of the Linux builds (the stand-in host and tarrow-check): our reader, which reads
// as GetPrivateProfileIntA does, given the path as the plugin names it, the Windows way
// (".\KelmTarrow.ini"). No heap: the path is turned round in a buffer of the longest Linux path.
#include <limits.h>
#include <stdio.h>
#include <unistd.h>
#include <string.h>

#include "host/platform.h"
#include "host/profile_reader.h"

int32_t readSettingInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    char file[PATH_MAX];
    if (path == nullptr || strlen(path) >= sizeof file) return defaultValue; // no such file on Linux
    size_t i = 0;
    for (; path[i]; ++i)
        file[i] = path[i] == '\\' ? '/' : path[i];
    file[i] = '\0';
    return profileIntFromFile(file, section, key, defaultValue);
}

SettingsFileState settingsFileState(const char* path) {
    char file[PATH_MAX];
    if (path == nullptr || strlen(path) >= sizeof file) return SettingsFileState::Absent;
    size_t i = 0;
    for (; path[i]; ++i)
        file[i] = path[i] == '\\' ? '/' : path[i];
    file[i] = '\0';
    if (access(file, F_OK) != 0) return SettingsFileState::Absent;
    FILE* opened = fopen(file, "rb");
    if (opened == nullptr) return SettingsFileState::Unreadable;
    fclose(opened);
    return SettingsFileState::Present;
}
