// The scenes on Linux, with the plugin's code linked in where the Windows runner loads the DLL.
// The calendar clock follows the game clock, so frames need no pacing and a scene plays at once.
#include <stdio.h>
#include <string.h>

#include "sim/scene.h"
#include "sim/sim.h"
#include "core/entry.h"
#include "core/shared_state.h"
#include "trackers/landmark_models.h"

namespace {

int moduleTag;
constexpr int64_t calendarStart = 1000000;

ModuleHandle loadPlugin(void*) {
    ModuleHandle module = reinterpret_cast<ModuleHandle>(&moduleTag);
    loadSharedState(settingsPath); // as the module's static initialisers do, from the current directory
    forgetLandmarkHashes();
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

} // namespace

int main(int argc, char** argv) {
    sim::SceneOptions options;
    options.paced = false;
    options.pluginName = "the plugin's code, linked in";
    options.settingsNote = "./KelmTarrow.ini if there is one";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--machine") == 0) {
            options.machine = true;
        } else if (strcmp(argv[i], "--compare") == 0) {
            options.compare = true;
        } else if (strcmp(argv[i], "--no-plugin") == 0) {
            options.plugin = false;
        } else if (strcmp(argv[i], "--fast") == 0) {
            // always: the calendar follows the game clock
        } else if (argv[i][0] != '-') {
            options.scene = argv[i];
        } else {
            fprintf(stderr, "usage: %s [--machine] [--compare] [--no-plugin] [SCENE]\nscenes:\n", argv[0]);
            sim::listScenes(stderr);
            return 2;
        }
    }
    sim::SceneHooks hooks;
    hooks.loadPlugin = loadPlugin;
    hooks.unloadPlugin = unloadPlugin;
    hooks.beforeFrame = beforeFrame;
    if (!options.machine) hooks.live = live;
    sim::setCalendarSeconds(calendarStart);
    return sim::playScene(options, hooks, stdout);
}
