// The plugin's settings, loaded from any file exactly as the plugin loads its own: the plugin's load
// sequence reads the file at the path given.
#pragma once
#include <stdio.h>

#include <string>

namespace tarrowsim {

// path empty: no file at all, so every setting takes its default; so does a file that is not there.
// The settings check's warnings about what the file says go to standard error. False (with error
// set) only when the path names a folder or a file that cannot be read.
bool loadSettings(const std::string& path, std::string* error);
// The same checks and warnings without the load, for a run whose plugin load reads the file.
bool checkSettingsFile(const std::string& path, std::string* error);

// One "Key = value" line for each setting, in the order the plugin reads them:
// the flag a category key or Should_Use_Lowest_Acceptable_FPS set (1 or 0), else the number read.
void printSettings(FILE* out);

} // namespace tarrowsim
