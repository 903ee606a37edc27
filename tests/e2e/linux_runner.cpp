// The scenario player on Linux, with the plugin's code linked in where the Windows runner loads the
// DLL. The calendar clock follows the game clock, so frames need no pacing and a scenario plays at
// once.
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "player/linked_plugin.h"

namespace {

void live(void*, const char* text) {
    fprintf(stderr, "%s\n", text);
}

[[noreturn]] void usage(const char* program) {
    fprintf(stderr,
            "usage: %s [--machine] [--compare] [--no-plugin] [--fast] [SCENARIO | FILE.scn]\nscenarios:\n",
            program);
    player::listScenarios(stderr);
    exit(2);
}

} // namespace

int main(int argc, char** argv) {
    player::ShowOptions options;
    options.paced = false;
    options.names.plugin = "the plugin's code, linked in";
    options.names.settings = "./KelmTarrow.ini if there is one";
    enum { Machine = 1, Compare, NoPlugin, Fast };
    const option longOptions[] = {
        {"machine", no_argument, nullptr, Machine},
        {"compare", no_argument, nullptr, Compare},
        {"no-plugin", no_argument, nullptr, NoPlugin},
        {"fast", no_argument, nullptr, Fast}, // always: the calendar follows the game clock
        {nullptr, 0, nullptr, 0}};
    for (int chosen; (chosen = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        if (chosen == Machine) {
            options.machine = true;
        } else if (chosen == Compare) {
            options.compare = true;
        } else if (chosen == NoPlugin) {
            options.plugin = false;
        } else if (chosen != Fast) {
            usage(argv[0]);
        }
    }
    if (argc - optind > 1) usage(argv[0]);
    std::string name = optind < argc ? argv[optind] : "demo";
    player::Scenario scenario;
    std::string error;
    if (!player::scenarioNamed(name, &scenario, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        usage(argv[0]);
    }
    player::LinkedPlugin plugin{player::pluginSettingsFile};
    player::Hooks hooks = player::linkedPluginHooks(&plugin);
    hooks.pluginView = nullptr; // what the host sees, as under Wine
    if (!options.machine) hooks.live = live;
    return player::show(scenario, options, hooks, stdout);
}
