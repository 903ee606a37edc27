// A scenario file read from disk, with the messages a person needs when it is not one.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "scenario.h"
#include "sim/whole_file.h"

namespace player {

namespace {

// The path is UTF-8; Windows' narrow stat would read it in the ANSI code page.
#ifdef _WIN32
using PathInfo = struct _stat64;
int statPath(const std::string& path, PathInfo* info) {
    return _wstat64(wideOf(path).c_str(), info);
}
#else
using PathInfo = struct stat;
int statPath(const std::string& path, PathInfo* info) {
    return stat(path.c_str(), info);
}
#endif

} // namespace

bool loadScenario(const std::string& path, Scenario* scenario, std::string* error) {
    PathInfo info;
    if (statPath(path, &info) != 0) {
        *error = path + ": " + (errno == ENOENT ? "no such file" : strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = path + " is a folder; give a scenario file (a .scn file) in it";
        return false;
    }
    std::string text, why;
    if (sim::readWholeFile(path, &text, &why) != sim::FileRead::Read) {
        *error = path + ": cannot read the file: " + why;
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = path + " is empty; a scenario needs at least a 'duration' line";
        return false;
    }
    // Text has no control characters but the spacing ones; a binary file soon shows one.
    bool binary = false;
    for (unsigned char c : text)
        binary = binary || (c < 0x20 && !strchr("\t\n\v\f\r", c)) || c == 0x7f;
    if (binary) {
        *error = path + " is not a scenario: it holds binary data, and a scenario is plain text";
        return false;
    }
    return parseScenario(text, path, scenario, error);
}

} // namespace player
