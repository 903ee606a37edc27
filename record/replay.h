// A record's frame counts and loading played again through the plugin's own governor, in the
// stand-in host, with the settings of a file: what those settings would have done with that game's
// frame rate. The world is a plain default (always ready, nothing in it): the governor's verdicts
// and ranges depend only on the frame counts, the loading and the settings.
#pragma once
#include <string>
#include <vector>

#include "record.h"

namespace record {

constexpr int32_t replayPassLimit = 2000; // passes played for one second; a count above is cut to it

struct ReplaySecond {
    int64_t time = 0; // calendar seconds from the start to this evaluation
    int32_t count = 0;
    bool loading = false;
    int keeping = 0; // percent of the second's game time outside loading in which new things could be kept
    int town = 0, wild = 0; // the live ranges after the evaluation's pass
};

struct Replay {
    std::vector<ReplaySecond> seconds;
    double keepingShare = 0; // of all the game time outside loading
    double loadingSeconds = 0;
    bool cut = false; // some count was above replayPassLimit
    bool governorEnabled = true;
    int32_t lowestAcceptableFps = 0;
};

// settingsFile: read as the plugin reads KelmTarrow.ini; nullptr or "" for every default.
Replay replay(const Record& record, const char* settingsFile);
// With these values in place of the file's (a key not among them takes its default), as the load
// would have set them.
Replay replay(const Record& record, const std::vector<Setting>& values);
// One row per evaluated second: time,fps,loading,keeping,town,wild.
std::string replayCsv(const Replay& replay);

} // namespace record
