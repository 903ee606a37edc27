// The plugin's settings, loaded from any file exactly as the plugin loads its own: the file is
// placed as KelmTarrow.ini in a folder of its own, which becomes the current folder while the
// plugin's load sequence runs.
#pragma once
#include <stdio.h>

#include <string>

namespace tarrowsim {

// path empty: no file at all, so every setting takes its default. False (with error set) only
// when the file or the folder cannot be handled; a file that is not there counts as no file.
bool loadSettings(const std::string& path, std::string* error);

// One "Key = value" line for each of the eleven settings, in the order the plugin reads them:
// the flag a category key or Should_Use_Lowest_Acceptable_FPS set (1 or 0), else the number read.
void printSettings(FILE* out);

} // namespace tarrowsim
