// The player's hooks for the plugin's code linked into the same program (Linux): loading runs
// what the module's static initialisers and DllMain would, the calendar clock follows the game
// clock so that frames need no pacing, and the timeline reads the plugin's shared state.
#pragma once
#include "player.h"

namespace player {

struct LinkedPlugin {
    // The settings file the load reads; nullptr: none at all, so every default. The default is the
    // plugin's own, KelmTarrow.ini in the current directory.
    const char* settingsFile;
};
extern const char* const pluginSettingsFile; // the plugin's own

// Hooks that load, unload and read the linked plugin; plugin must outlive them.
Hooks linkedPluginHooks(LinkedPlugin* plugin);

} // namespace player
