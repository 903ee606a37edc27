// What the runners print: the scenario played, with the plugin, without it or both, and its report.
#include <stdio.h>

#include "playing.h"

namespace player {

// Returns 0 when the runs went through, 2 when the plugin did not load and 3 when scripts were
// still registered after its unload. Both failures are worded on stderr, so out carries only
// reports.
int show(const Scenario& scenario, const ShowOptions& options, const Hooks& hooks, FILE* out) {
    Run baseline;
    bool haveBaseline = options.compare || !options.plugin;
    if (haveBaseline) {
        PlayOptions without;
        without.plugin = false;
        baseline = play(scenario, without, hooks);
        // The machine form prints each run as it ends; the human form waits, because humanReport
        // sets both runs side by side.
        if (options.machine) machineReport(scenario, baseline, out);
        if (!options.plugin) {
            if (!options.machine) humanReport(scenario, options.names, nullptr, baseline, out);
            return 0;
        }
    }
    if (!options.machine) {
        char line[160];
        snprintf(line, sizeof line, "Playing \"%s\" with the plugin%s (%.1f s of game time)...",
                 scenario.name.c_str(), options.paced ? ", in real time" : "", scenario.duration);
        say(hooks, line);
    }
    PlayOptions with;
    with.paced = options.paced;
    Run run = play(scenario, with, hooks);
    // In a machine comparison the baseline's report is already on out by now, with no "end status"
    // line after it.
    if (!run.loaded) {
        fprintf(stderr, "the plugin did not load\n");
        return 2;
    }
    if (options.machine) {
        machineReport(scenario, run, out);
        fprintf(out, "end status=%s\n", run.scriptsOutlivedUnload ? "scripts-outlived-unload" : "ok");
    } else {
        humanReport(scenario, options.names, haveBaseline ? &baseline : nullptr, run, out);
    }
    // Checked after the report, so the run is still shown. With 5 scripts and 3 withdrawn, the
    // message says 2 of 5.
    if (run.scriptsOutlivedUnload) {
        fprintf(stderr,
                "stand-in host: %d of the plugin's %d scripts were still registered after it unloaded\n",
                run.unload.scripts - run.unload.withdrawn, run.unload.scripts);
        return 3;
    }
    return 0;
}

} // namespace player
