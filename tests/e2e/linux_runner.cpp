// The scenes on Linux, with the plugin's code linked in where the Windows runner loads the DLL.
// The calendar clock follows the game clock, so frames need no pacing and a scene plays at once.
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

#include "scenes/scene.h"
#include "sim/sim.h"
#include "core/entry.h"
#include "core/plugin_state.h"
#include "core/shared_state.h"

namespace {

int moduleTag;
constexpr int64_t calendarStart = 1000000;

ModuleHandle loadPlugin(void*) {
    ModuleHandle module = reinterpret_cast<ModuleHandle>(&moduleTag);
    resetPluginState(settingsPath); // as a fresh load of the module, from the current directory
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    return module;
}

bool unloadPlugin(void*, ModuleHandle module) {
    DllMain(module, DLL_PROCESS_DETACH, nullptr);
    return true;
}

void beforeFrame(void*, int32_t gameTime) {
    sim::setCalendarSeconds(calendarStart + gameTime / 1000);
}

void live(void*, const char* text) {
    fprintf(stderr, "%s\n", text);
}

[[noreturn]] void usage(const char* program) {
    fprintf(stderr, "usage: %s [--machine] [--compare] [--no-plugin] [--fast] [SCENE]\nscenes:\n", program);
    scenes::listScenes(stderr);
    exit(2);
}

} // namespace

int main(int argc, char** argv) {
    scenes::SceneOptions options;
    options.paced = false;
    options.pluginName = "the plugin's code, linked in";
    options.settingsNote = "./KelmTarrow.ini if there is one";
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
    if (optind < argc) options.scene = argv[optind];
    scenes::SceneHooks hooks;
    hooks.loadPlugin = loadPlugin;
    hooks.unloadPlugin = unloadPlugin;
    hooks.beforeFrame = beforeFrame;
    if (!options.machine) hooks.live = live;
    sim::setCalendarSeconds(calendarStart);
    return scenes::playScene(options, hooks, stdout);
}
