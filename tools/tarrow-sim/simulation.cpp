/*
 * Plays a scenario against the linked plugin and gathers the outcome into one SimulationRun,
 * refusing a bad settings path before anything starts.
 */
#include "simulation.h"

#include "core/shared_state.h"
#include "player/linked_plugin.h"
#include "settings_file.h"

namespace tarrowsim {

bool runScenario(const Scenario& scenario, const std::string& settingsPath, double mapAt,
                 const Observer& observer, SimulationRun* result, std::string* error) {
    if (!checkSettingsFile(settingsPath, error)) return false;
    player::LinkedPlugin plugin{settingsPath.empty() ? nullptr : settingsPath.c_str()};
    player::PlayOptions options;
    // With mapAt -1, a 60 s scenario is mapped at 60.
    options.mapAt = mapAt < 0 ? scenario.duration : mapAt;
    // Assigns only the Observer base, so mapAt set above survives.
    static_cast<Observer&>(options) = observer;
    player::Run run = player::play(scenario, options, player::linkedPluginHooks(&plugin));

    *result = SimulationRun{};
    // Copied after play, from state that outlives this call.
    result->settings = sharedState;
    result->samples = std::move(run.samples);
    result->snapshot = std::move(run.snapshot);
    result->final = std::move(run.things);
    result->frames = run.frames;
    return true;
}

} // namespace tarrowsim
