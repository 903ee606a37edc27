#include "shared_state.h"

#include "host/platform.h"

SharedState sharedState;
int settingsFileAtLoad;

const char settingsPath[] = ".\\KelmTarrow.ini";

void loadSharedState(const char* path) {
    sharedState = SharedState{}; // as at load: what the table does not set starts at zero

    for (const Setting& setting : settings) {
        int32_t read = readSettingInt(setting.section, setting.key, setting.defaultValue, path);
        if (setting.flag) {
            sharedState.*setting.flag = read != 0;
        } else {
            sharedState.*setting.value = read;
            if (setting.ceiling) sharedState.*setting.ceiling = read; // a live range starts at its ceiling
        }
    }

    settingsFileAtLoad =
        static_cast<int>(path != nullptr ? settingsFileState(path) : SettingsFileState::Absent);
    sharedState.secondStamp = calendarSeconds();
}
