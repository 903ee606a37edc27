// A scenario file read from disk, with the messages a person needs when it is not one.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "scenario.h"
#include "sim/whole_file.h"

namespace player {

bool loadScenario(const std::string& path, Scenario* scenario, std::string* error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = path + ": " + (errno == ENOENT ? "no such file" : strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = path + " is a folder; give a scenario file (a .scn file) in it";
        return false;
    }
    std::string text;
    if (!sim::readWholeFile(path, &text)) {
        *error = path + ": cannot read the file: " + strerror(errno);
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
