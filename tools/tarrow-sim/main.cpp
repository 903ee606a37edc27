// tarrow-sim: runs the plugin's own code in the stand-in host's simulated world.
//
//   tarrow-sim [--ini FILE] [--out DIR] [--map-at SECONDS] [--no-progress] SCENARIO
//   tarrow-sim --print-settings [FILE | --ini FILE]
//   tarrow-sim --record FILE [--ini FILE] [--out DIR]
//
// The first form writes DIR/NAME-timeline.csv, DIR/NAME-chart.svg and DIR/NAME-map.svg, NAME being the
// scenario file's name without its extension. See SCENARIOS.md.
#include <errno.h>
#include <getopt.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "record_replay.h"
#include "report.h"
#include "player/scenario.h"
#include "settings_file.h"
#include "simulation.h"
#include "words.h"

using namespace tarrowsim;

namespace {

// Goes to standard output for --help and to standard error through misuse, which prints its own
// closing line straight after it, so the text has to keep its final newline.
const char usage[] =
    "usage: tarrow-sim [--ini FILE] [--out DIR] [--map-at SECONDS] [--no-progress] SCENARIO\n"
    "       tarrow-sim --print-settings [FILE | --ini FILE]\n"
    "       tarrow-sim --record FILE [--ini FILE] [--out DIR]\n"
    "       tarrow-sim --help\n";

const char help[] =
    "Runs Tarrow's own code (KelmTarrow.asi's six scripts and its settings reader) in a simulated world,\n"
    "as fast as the machine allows, and writes what happened: NAME-timeline.csv, NAME-chart.svg and\n"
    "NAME-map.svg, NAME being the scenario file's name without its extension.\n"
    "\n"
    "  SCENARIO              the scenario file: the world, the player's path and what the game does\n"
    "  --ini FILE            the settings, read as the plugin reads KelmTarrow.ini; without it every\n"
    "                        setting takes its default\n"
    "  --out DIR             the folder for the three files (default: the current folder); made if it\n"
    "                        is not there\n"
    "  --map-at SECONDS      the moment the map shows, overriding the scenario's map-at (default: the\n"
    "                        end of the run); a moment past the end shows the end\n"
    "  --no-progress         no progress bar (it is drawn only when standard error is a terminal)\n"
    "  --print-settings [FILE]\n"
    "                        print every setting as the plugin reads it from FILE, or the file\n"
    "                        of --ini (default ./KelmTarrow.ini), one 'Key = value' line each, and\n"
    "                        run nothing\n"
    "  --record FILE         replay a game's record (KelmTarrow.log): its frame counts and loading\n"
    "                        through Tarrow's governor with the settings of --ini, into\n"
    "                        DIR/NAME-replay.csv (time,fps,loading,keeping,town,wild)\n"
    "  -h, --help            this text\n"
    "\n"
    "The scenario format, the outputs and the example scenarios: tools/tarrow-sim/SCENARIOS.md and\n"
    "scenarios/ in Tarrow's source tree.\n";

// The exit code comes from loadSettings alone: 1 with its reason on standard error, or 0 once
// printSettings has listed the values on standard output.
int printSettingsOf(const std::string& path) {
    // Only a notice: control goes on to loadSettings even when nothing exists at the path. It is
    // on standard error, so the 'Key = value' lines on standard output stay free of it.
    if (access(path.c_str(), F_OK) != 0)
        fprintf(stderr, "tarrow-sim: %s: no such file, so every setting takes its default\n", path.c_str());
    std::string error;
    if (!loadSettings(path, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    printSettings(stdout);
    return 0;
}

// The folder for the outputs: there already, or made now, parents and all.
bool outputFolder(const std::string& path, std::string* error) {
    struct stat info;
    // stat follows symbolic links, so a link to an existing folder is accepted as that folder.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        *error = "--out " + path + " is a file, not a folder";
        return false;
    }
    // Makes each leading part of the path in turn, since mkdir creates one level only. The search
    // starts at 1 so that the root slash of an absolute path does not yield an empty part: "/a/b"
    // gives "/a", then "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // EEXIST has to pass, because parents often exist already. It also covers a trailing
        // slash: "a/b/" tries "a", "a/b" and then "a/b/", which by then is there.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "--out " + path + ": cannot make the folder " + part + ": " + strerror(errno);
            return false;
        }
        // Checked after the mkdir, not before: on the pass where no slash is left, substr has
        // returned the whole path, and that last folder must still be made.
        if (slash == std::string::npos) break;
    }
    return true;
}

// Takes done as a fraction of the run and duration in seconds. With done 0.5 and duration 120 it
// draws 20 of 40 marks, 50% and "60.0 of 120.0 s". The leading carriage return and the missing
// newline make each call overwrite the bar before it; main erases the last one.
void drawProgress(double done, double duration) {
    const int width = 40;
    int filled = static_cast<int>(lround(done * width));
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f s", bar, static_cast<int>(lround(done * 100)),
            done * duration, duration);
    fflush(stderr);
}

// Returns 2, which main passes on as the exit code, apart from the 1 used when loading, running or
// writing fails. The two strings are joined with nothing between them, so the caller supplies the
// space.
int misuse(const char* message, const char* detail) {
    fprintf(stderr, "tarrow-sim: %s%s\n%s(tarrow-sim --help tells more)\n", message, detail, usage);
    return 2;
}

} // namespace

// Parses all options first and then picks one of three modes: --print-settings wins over --record,
// and a scenario run is what remains. Because the choice waits until parsing is over, --ini and
// --out may come before or after the option that selects the mode.
int main(int argc, char** argv) {
    // Starts at 1 and stays small, so that no value collides with the characters 'h', ':' and '?'
    // that getopt_long can also return.
    enum { OptionIni = 1, OptionOut, OptionMapAt, OptionNoProgress, OptionPrintSettings, OptionRecord };
    // The entry for print-settings takes no argument because its FILE is optional: the name
    // arrives as an ordinary operand and is picked up after the loop. The all-zero entry ends the
    // table.
    const option options[] = {
        {"ini", required_argument, nullptr, OptionIni},
        {"out", required_argument, nullptr, OptionOut},
        {"map-at", required_argument, nullptr, OptionMapAt},
        {"no-progress", no_argument, nullptr, OptionNoProgress},
        {"print-settings", no_argument, nullptr, OptionPrintSettings},
        {"record", required_argument, nullptr, OptionRecord},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string ini, out = ".", recordPath;
    double mapAt = -2; // below -1: as the scenario says
    bool progress = isatty(STDERR_FILENO), printOnly = false;
    opterr = 0; // our own messages, in our own words
    // The leading colon in ":h" makes getopt_long return ':' for a missing value instead of '?',
    // which lets the two mistakes have different messages.
    for (int got; (got = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
        switch (got) {
        case OptionIni:
            ini = optarg;
            break;
        case OptionOut:
            out = optarg;
            break;
        case OptionMapAt: {
            char* end = nullptr;
            // strtod leaves end at the first character it could not use, so "12s" is refused for
            // its leftover "s". An empty string needs its own test, as nothing is left over there.
            // Writing !(mapAt >= 0) rather than mapAt < 0 also refuses "nan", for which every
            // comparison is false.
            mapAt = strtod(optarg, &end);
            if (*optarg == '\0' || *end != '\0' || !(mapAt >= 0))
                return misuse("--map-at needs a time in seconds, 0 or more, not ", optarg);
            break;
        }
        case OptionNoProgress:
            progress = false;
            break;
        case OptionPrintSettings:
            printOnly = true;
            break;
        case OptionRecord:
            recordPath = optarg;
            break;
        case 'h':
            fputs(usage, stdout);
            fputs("\n", stdout);
            fputs(help, stdout);
            return 0;
        case ':':
            // The option's name goes in as the message and the fixed text as the detail, the
            // reverse of the other calls, so that it reads "--ini needs a value". By now optind
            // has moved past the option, hence the minus one.
            return misuse(argv[optind - 1], " needs a value");
        default:
            return misuse("unknown option ", argv[optind - 1]);
        }
    }
    // After the loop optind is the index of the first operand, so argv[optind + 1] below is the
    // second one and is read only when operands is above 1.
    int operands = argc - optind;
    if (printOnly) {
        if (operands > 1) return misuse("--print-settings reads one file, not ", argv[optind + 1]);
        if (operands == 1 && !ini.empty())
            return misuse("--print-settings reads one file; also given: ", argv[optind]);
        // The file as FILE or as --ini FILE, both as a run would read it.
        return printSettingsOf(operands == 1 ? argv[optind] : !ini.empty() ? ini : "./KelmTarrow.ini");
    }
    if (!recordPath.empty()) {
        if (operands > 0) return misuse("--record replays the record; also given: ", argv[optind]);
        std::string error;
        // The folder is made before the record is read, so it may be left behind empty when
        // replayRecord then fails.
        if (!outputFolder(out, &error)) {
            fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
            return 1;
        }
        return replayRecord(recordPath, ini, out);
    }
    if (operands == 0) return misuse("no scenario file given", "");
    if (operands > 1) return misuse("one scenario at a time; also given: ", argv[optind + 1]);
    std::string scenarioPath = argv[optind];

    // Stricter than --print-settings: a file named by --ini that is absent or unreadable stops the
    // run here. Without --ini the empty path is passed on to runScenario.
    if (!ini.empty() && access(ini.c_str(), R_OK) != 0) {
        fprintf(stderr, "tarrow-sim: %s: cannot read the settings file\n", ini.c_str());
        return 1;
    }

    Scenario scenario;
    std::string error;
    // The order matters: a scenario that fails to load ends the condition before any folder is
    // made. Both calls can share error because the second runs only if the first succeeded.
    if (!loadScenario(scenarioPath, &scenario, &error) || !outputFolder(out, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    // A value from --map-at is at least 0, so the test tells it apart from the initial -2.
    double mapMoment = mapAt >= -1 ? mapAt : scenario.mapAt;
    // Only tells the user; mapMoment is not clamped here. With a duration of 60 and --map-at 90,
    // runScenario still receives 90.
    if (mapMoment > scenario.duration)
        fprintf(stderr, "tarrow-sim: %s %g s is past the end of the run, so the map shows its end, %g s\n",
                mapAt >= -1 ? "--map-at" : "the scenario's map-at", mapMoment, scenario.duration);
    Observer observer;
    // The lambda holds scenario by reference, so scenario has to outlive the observer. Without
    // progress the callback stays unset.
    if (progress) observer.progress = [&](double done) { drawProgress(done, scenario.duration); };
    SimulationRun run;
    if (!runScenario(scenario, ini, mapMoment, observer, &run, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    // Returns to the start of the line and clears it to the end, so that the summary does not
    // follow the remains of the bar.
    if (progress) fputs("\r\033[K", stderr);

    std::string base = out + "/" + scenario.name;
    std::string csv = base + "-timeline.csv", chart = base + "-chart.svg", map = base + "-map.svg";
    // Stops at the first file that fails; those written before it stay in the folder.
    if (!writeTimeline(csv, run, &error) || !writeChart(chart, scenario, run, &error) ||
        !writeMap(map, scenario, run, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }

    // Indexed by the numeric value of Fate, so each value must lie below player::fateCount. The
    // empty braces zero the counts.
    int fates[player::fateCount] = {};
    for (const ThingRun& story : run.final)
        ++fates[static_cast<int>(story.fate())];
    printf("%s: %.1f s of game time in %d frames, %zu entities\n", scenario.name.c_str(), scenario.duration,
           run.frames, run.final.size());
    // Each fate is listed by hand as a count and its word. One added to the enum would be counted
    // above but not printed until it gets its own pair here.
    printf("at the end: %d %s, %d %s, %d %s, %d %s, %d %s\n", fates[static_cast<int>(Fate::Held)],
           fateWord(Fate::Held), fates[static_cast<int>(Fate::Released)], fateWord(Fate::Released),
           fates[static_cast<int>(Fate::Cleared)], fateWord(Fate::Cleared),
           fates[static_cast<int>(Fate::NearNeverHeld)], fateWord(Fate::NearNeverHeld),
           fates[static_cast<int>(Fate::NeverNear)], fateWord(Fate::NeverNear));
    printf("wrote %s\nwrote %s\nwrote %s (at %.1f s)\n", csv.c_str(), chart.c_str(), map.c_str(),
           run.snapshot.time);
    // What the scenario's expect lines claim (with the shipped settings), where this run does not
    // bear it out: said, since other settings may well show otherwise.
    for (const std::string& claim : player::failedClaims(scenario.claims, scenario.placements, run.final))
        printf("with these settings the run does not show what %s claims: %s\n", scenarioPath.c_str(),
               claim.c_str());
    // Claims that did not hold are printed but leave the exit code at 0, so a calling script has
    // to read the output to notice them.
    return 0;
}
