#include "settings_file.h"

#include <sys/stat.h>

#include "check.h"
#include "core/shared_state.h"

namespace tarrowsim {

bool loadSettings(const std::string& path, std::string* error) {
    if (path.empty()) {
        loadSharedState(nullptr); // no file: every default
        return true;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            *error = path + ": a folder, not a settings file";
            return false;
        }
        if (FILE* file = fopen(path.c_str(), "rb")) {
            fclose(file);
        } else {
            *error = path + ": cannot read the file";
            return false;
        }
        tarrowcheck::printFileWarnings(path.c_str(), stderr, ("tarrow-sim: " + path + ": ").c_str());
    }
    loadSharedState(path.c_str());
    return true;
}

void printSettings(FILE* out) {
    const SharedState& s = sharedState;
    fprintf(out, "Track_Vehicles = %d\n", s.trackVehicles ? 1 : 0);
    fprintf(out, "Track_Weapons = %d\n", s.trackWeapons ? 1 : 0);
    fprintf(out, "Track_Corpses = %d\n", s.trackCorpses ? 1 : 0);
    fprintf(out, "Track_Objects = %d\n", s.trackObjects ? 1 : 0);
    fprintf(out, "Track_Living_Horses = %d\n", s.trackLivingHorses ? 1 : 0);
    fprintf(out, "Add_To_Tracking_Range = %d\n", s.addRange);
    fprintf(out, "Add_To_Tracking_Range_Living_Horses = %d\n", s.horseAddRange);
    // The ceilings: what was read, whatever the governor has done to the live ranges since.
    fprintf(out, "Deletion_Range_In_Town = %d\n", s.townDeletionCeiling);
    fprintf(out, "Deletion_Range_Wilderness = %d\n", s.wildernessDeletionCeiling);
    fprintf(out, "Should_Use_Lowest_Acceptable_FPS = %d\n", s.governorEnabled ? 1 : 0);
    fprintf(out, "Lowest_Acceptable_FPS = %d\n", s.lowestAcceptableFps);
}

} // namespace tarrowsim
