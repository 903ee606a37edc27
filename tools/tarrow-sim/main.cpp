// tarrow-sim: runs the plugin's own code in the stand-in host's simulated world.
//
//   tarrow-sim [--ini FILE] [--out DIR] [--map-at SECONDS] [--no-progress] SCENARIO
//   tarrow-sim --print-settings [FILE]
//
// The first form writes DIR/NAME-timeline.csv, DIR/NAME-chart.svg and DIR/NAME-map.svg, NAME being the
// scenario file's name without its extension. See SCENARIOS.md.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "report.h"
#include "scenario.h"
#include "settings_file.h"
#include "simulation.h"

using namespace tarrowsim;

namespace {

const char usage[] =
    "usage: tarrow-sim [--ini FILE] [--out DIR] [--map-at SECONDS] [--no-progress] SCENARIO\n"
    "       tarrow-sim --print-settings [FILE]\n";

int printSettingsOf(const std::string& path) {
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

void drawProgress(double done, double duration) {
    const int width = 40;
    int filled = static_cast<int>(done * width + 0.5);
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    fprintf(stderr, "\r[%s] %3d%%  %.1f of %.1f s", bar, static_cast<int>(done * 100 + 0.5), done * duration,
            duration);
    fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    std::string ini, out = ".", scenarioPath;
    double mapAt = -2; // below -1: as the scenario says
    bool progress = isatty(STDERR_FILENO);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "tarrow-sim: %s needs %s\n%s", a.c_str(), what, usage);
                exit(2);
            }
            return argv[++i];
        };
        if (a == "--print-settings") {
            if (argc > i + 2) {
                fputs(usage, stderr);
                return 2;
            }
            return printSettingsOf(i + 1 < argc ? argv[i + 1] : "./KelmTarrow.ini");
        } else if (a == "--ini") {
            ini = value("a file");
        } else if (a == "--out") {
            out = value("a folder");
        } else if (a == "--map-at") {
            char* end = nullptr;
            const char* text = value("a time in seconds");
            mapAt = strtod(text, &end);
            if (*end != '\0' || mapAt < 0) {
                fprintf(stderr, "tarrow-sim: --map-at needs a time in seconds, 0 or more\n");
                return 2;
            }
        } else if (a == "--no-progress") {
            progress = false;
        } else if (a == "-h" || a == "--help") {
            fputs(usage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "tarrow-sim: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        } else if (scenarioPath.empty()) {
            scenarioPath = a;
        } else {
            fputs(usage, stderr);
            return 2;
        }
    }
    if (scenarioPath.empty()) {
        fputs(usage, stderr);
        return 2;
    }
    if (!ini.empty() && access(ini.c_str(), R_OK) != 0) {
        fprintf(stderr, "tarrow-sim: %s: cannot read the settings file\n", ini.c_str());
        return 1;
    }

    Scenario scenario;
    std::string error;
    if (!loadScenario(scenarioPath, &scenario, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    Observer observer;
    if (progress) observer.progress = [&](double done) { drawProgress(done, scenario.duration); };
    SimulationRun run;
    if (!runScenario(scenario, ini, mapAt >= -1 ? mapAt : scenario.mapAt, observer, &run, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }
    if (progress) fputs("\r\033[K", stderr);

    std::string base = out + "/" + scenario.name;
    std::string csv = base + "-timeline.csv", chart = base + "-chart.svg", map = base + "-map.svg";
    if (!writeTimeline(csv, run, &error) || !writeChart(chart, scenario, run, &error) ||
        !writeMap(map, scenario, run, &error)) {
        fprintf(stderr, "tarrow-sim: %s\n", error.c_str());
        return 1;
    }

    int fates[6] = {};
    for (const EntityStory& story : run.final)
        ++fates[static_cast<int>(story.fate())];
    printf("%s: %.1f s of game time in %d frames, %zu entities\n", scenario.name.c_str(), scenario.duration,
           run.frames, run.final.size());
    printf(
        "at the end: %d held, %d released, %d cleared by the game, %d near but never held, %d never near\n",
        fates[static_cast<int>(Fate::Held)], fates[static_cast<int>(Fate::Released)],
        fates[static_cast<int>(Fate::Cleared)], fates[static_cast<int>(Fate::NearNeverHeld)],
        fates[static_cast<int>(Fate::NeverNear)]);
    printf("wrote %s\nwrote %s\nwrote %s (at %.1f s)\n", csv.c_str(), chart.c_str(), map.c_str(),
           run.snapshot.time);
    return 0;
}
