/*
 * Replays a recorded game through the governor and writes the result as a CSV file, with a summary
 * on standard output. The steps run in a fixed order: read the record, check the settings, parse,
 * replay, write. The first to fail prints its reason to standard error and returns 1, while
 * garbled lines, a newer format and cut counts bring only a notice.
 */
#include "record_replay.h"

#include <math.h>
#include <stdio.h>

#include "record/record.h"
#include "record/replay.h"
#include "settings_file.h"

namespace tarrowsim {

int replayRecord(const std::string& recordPath, const std::string& settingsPath, const std::string& out) {
    std::string text, error;
    bool tooLong = false;
    if (!record::readFile(recordPath, &text, &tooLong, &error)) {
        fprintf(stderr, "tarrow-sim: %s: %s\n", recordPath.c_str(), error.c_str());
        return 1;
    }
    // Done ahead of the replay because record::replay is given no error string through which it
    // could report a bad settings file.
    if (!checkSettingsFile(settingsPath, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    record::Record game = record::parse(text);
    if (!game.isRecord) {
        fprintf(stderr,
                "tarrow-sim: %s: not a record of Tarrow's (its first line is not \"tarrow-record N\")\n",
                recordPath.c_str());
        return 1;
    }
    if (game.garbledLines > 0)
        fprintf(stderr,
                "tarrow-sim: %s: %d line(s) could not be read, the first at line %d; replayed without them\n",
                recordPath.c_str(), game.garbledLines, game.firstGarbledLine);
    if (game.newerFormat)
        fprintf(stderr, "tarrow-sim: %s: format %d, newer than this tool's %d: replayed as far as it reads\n",
                recordPath.c_str(), game.format, record::knownFormat);
    record::Replay replayed = record::replay(game, settingsPath.c_str());
    if (replayed.cut)
        fprintf(stderr, "tarrow-sim: counts above %d frames a second were replayed as %d\n",
                record::replayPassLimit, record::replayPassLimit);

    // With no slash in the path, npos + 1 wraps to 0 and the whole name is kept.
    std::string name = recordPath.substr(recordPath.find_last_of('/') + 1);
    // Drops only the last extension: "run.1.log" becomes "run.1". A name whose only dot comes
    // first, such as ".log", stays whole.
    if (size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    std::string csvPath = out + "/" + name + "-replay.csv";
    std::string csv = record::replayCsv(replayed);
    FILE* file = fopen(csvPath.c_str(), "wb");
    // fclose is checked as well, since buffered bytes may fail to be written only at that point.
    if (file == nullptr || fwrite(csv.data(), 1, csv.size(), file) != csv.size() || fclose(file) != 0) {
        fprintf(stderr, "tarrow-sim: cannot write %s\n", csvPath.c_str());
        return 1;
    }
    printf("%s: %zu seconds evaluated in %zu minute lines, %.0f s of them loading\n", recordPath.c_str(),
           replayed.seconds.size(), game.minutes.size(), replayed.loadingSeconds);
    if (replayed.governorEnabled) {
        // Adding 0.5 before floor rounds halves up: a share of 0.125 gives 13, where %.0f alone
        // would print 12.
        printf("replayed with Lowest_Acceptable_FPS=%d: new things could be kept %.0f%% of the time outside "
               "loading\n",
               static_cast<int>(replayed.lowestAcceptableFps), floor(100 * replayed.keepingShare + 0.5));
    } else {
        printf("replayed with Should_Use_Lowest_Acceptable_FPS=0: the frame rate holds nothing back\n");
    }
    printf("wrote %s\n", csvPath.c_str());
    return 0;
}

} // namespace tarrowsim
