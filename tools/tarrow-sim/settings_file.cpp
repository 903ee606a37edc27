/*
 * Vets a settings path, has the plugin's loader fill the global sharedState from it, and prints
 * the values found there. The check runs first, so a refused path leaves sharedState as it was.
 */
#include "settings_file.h"

#include <sys/stat.h>

#include "check.h"
#include "core/shared_state.h"

namespace tarrowsim {

bool checkSettingsFile(const std::string& path, std::string* error) {
    if (path.empty()) return true; // no file: every default
    struct stat info;
    // A failed stat is no error: a missing file falls through to true.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            *error = path + ": a folder, not a settings file";
            return false;
        }
        // Opened only to prove it can be read, which stat does not show.
        if (FILE* file = fopen(path.c_str(), "rb")) {
            fclose(file);
        } else {
            *error = path + ": cannot read the file";
            return false;
        }
        tarrowcheck::printFileWarnings(path.c_str(), stderr, ("tarrow-sim: " + path + ": ").c_str());
    }
    return true;
}

bool loadSettings(const std::string& path, std::string* error) {
    if (!checkSettingsFile(path, error)) return false;
    loadSharedState(path.empty() ? nullptr : path.c_str());
    return true;
}

void printSettings(FILE* out) {
    const SharedState& s = sharedState;
    for (const Setting& setting : settings) {
        int32_t value;
        // A range read as 600 and since shrunk to 550 prints 600, from its ceiling.
        if (setting.flag)
            value = s.*setting.flag ? 1 : 0;
        else // a live range: what was read, whatever the governor has done since
            value = s.*(setting.ceiling ? setting.ceiling : setting.value);
        fprintf(out, "%s = %d\n", setting.key, static_cast<int>(value));
    }
}

} // namespace tarrowsim
