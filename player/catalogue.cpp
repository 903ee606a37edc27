// The scenarios built into the player: their texts come from scenarios/*.scn, made into
// builtin_scenarios.cpp by the build.
#include <string.h>

#include "player.h"

namespace player {

bool builtInByName(const char* name, Scenario* scenario, std::string* error) {
    const char* text = builtInScenario(name);
    if (text == nullptr) {
        *error = std::string("no scenario \"") + name + "\"";
        return false;
    }
    return parseScenario(text, std::string(name) + ".scn", scenario, error);
}

bool scenarioNamed(const std::string& name, Scenario* scenario, std::string* error) {
    if (name.find_first_of("./\\") != std::string::npos) return loadScenario(name, scenario, error);
    return builtInByName(name.c_str(), scenario, error);
}

void listScenarios(FILE* out) {
    for (int i = 0; i < builtInScenarioCount; ++i) {
        Scenario scenario;
        std::string error;
        // ScenarioFormat.EveryBuiltInScenarioParses fails first; a list must not drop one silently.
        bool parsed = builtInByName(builtInScenarios[i].name, &scenario, &error);
        fprintf(out, "  %-15s %s\n", builtInScenarios[i].name,
                parsed ? scenario.title.c_str() : error.c_str());
    }
}

} // namespace player
