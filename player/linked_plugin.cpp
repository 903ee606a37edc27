#include "linked_plugin.h"

#include "core/entry.h"
#include "core/plugin_state.h"
#include "core/shared_state.h"
#include "sim/sim.h"

namespace player {

const char* const pluginSettingsFile = settingsPath;

namespace {

int moduleTag;

ModuleHandle loadPlugin(void* context) {
    ModuleHandle module = reinterpret_cast<ModuleHandle>(&moduleTag);
    // As a fresh load of the module: its state as right after load, the settings read from the file.
    resetPluginState(static_cast<LinkedPlugin*>(context)->settingsFile);
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    return module;
}

bool unloadPlugin(void*, ModuleHandle module) {
    DllMain(module, DLL_PROCESS_DETACH, nullptr);
    return true;
}

// The governor counts the passes in each calendar second: the frames that begin in it.
void beforeFrame(void*, int32_t gameTime) {
    sim::setCalendarSeconds(sim::calendarStart + gameTime / 1000);
}

bool pluginView(void*, PluginView* view) {
    const SharedState& s = sharedState;
    view->healthy = s.frameRateHealthy;
    view->worldReady = s.worldReady;
    view->townRange = s.townDeletionRange;
    view->wildernessRange = s.wildernessDeletionRange;
    view->addRange = s.addRange;
    view->horseAddRange = s.horseAddRange;
    return true;
}

} // namespace

Hooks linkedPluginHooks(LinkedPlugin* plugin) {
    Hooks hooks;
    hooks.context = plugin;
    hooks.loadPlugin = loadPlugin;
    hooks.unloadPlugin = unloadPlugin;
    hooks.beforeFrame = beforeFrame;
    hooks.pluginView = pluginView;
    return hooks;
}

} // namespace player
