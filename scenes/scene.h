// Scenes for the stand-in host: a world, a walk and what the game does over time, played frame by
// frame with the plugin loaded (or not), and a report of what became of every entity in it.
//
// Everything the report says is seen from the host's side: the world's history of holds,
// releases and clearings, what the scripts called, what the plugin printed. The plugin's live
// deletion ranges are probed the same way: held pickups laid out at every whole distance in a
// town and in the wilderness, of which the plugin releases, in one pass, those beyond its range.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "host/script_host.h"

namespace scenes {

// What playing a scene needs of the platform; null members do nothing.
struct SceneHooks {
    void* context = nullptr;
    // Loads the plugin: its static initialisers read the settings, its entry registers its
    // scripts. Returns the module handle it registers them with, nullptr when it cannot load.
    ModuleHandle (*loadPlugin)(void* context) = nullptr;
    // Unloads it; true when its code is gone from the process afterwards.
    bool (*unloadPlugin)(void* context, ModuleHandle module) = nullptr;
    // Moves what the plugin has printed since the last call into outputLines().
    void (*collectOutput)(void* context) = nullptr;
    // A monotonic clock in seconds and a sleep on it: frames paced in real time.
    double (*realSeconds)(void* context) = nullptr;
    void (*sleepSeconds)(void* context, double seconds) = nullptr;
    // Before every frame, with the game time it starts at.
    void (*beforeFrame)(void* context, int32_t gameTime) = nullptr;
    // A line of progress while the scene plays, outside the report.
    void (*live)(void* context, const char* text) = nullptr;
};

struct SceneOptions {
    const char* scene = "demo";
    bool plugin = true;            // play it with the plugin loaded
    bool compare = false;          // and first without it, for the report's comparison
    bool paced = true;             // frames in real time at the scene's frame rate
    bool machine = false;          // a report of key=value lines for tests, instead of the human one
    const char* pluginName = "";   // how the report names the plugin
    const char* settingsNote = ""; // how the report names the settings file, if any
};

// Plays the scene and prints the report to out. Returns 0 when it played to the end, 2 for an
// unknown scene or a plugin that did not load, 3 when the plugin's scripts outlived its unload.
int playScene(const SceneOptions& options, const SceneHooks& hooks, FILE* out);

// The scenes, one line each: "name: what it shows".
void listScenes(FILE* out);

} // namespace scenes
