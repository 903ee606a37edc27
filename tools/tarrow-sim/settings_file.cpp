#include "settings_file.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/shared_state.h"

namespace tarrowsim {

bool loadSettings(const std::string& path, std::string* error) {
    std::string text;
    bool haveFile = false;
    if (!path.empty()) {
        if (FILE* file = fopen(path.c_str(), "rb")) {
            char chunk[4096];
            size_t got;
            while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
                text.append(chunk, got);
            haveFile = !ferror(file);
            fclose(file);
            if (!haveFile) {
                *error = path + ": cannot read the file";
                return false;
            }
        }
    }

    char pattern[] = "/tmp/tarrow-sim-settings-XXXXXX";
    if (!mkdtemp(pattern)) {
        *error = "cannot make a folder in /tmp";
        return false;
    }
    std::string folder = pattern;
    std::string placed = folder + "/KelmTarrow.ini";
    bool ok = true;
    if (haveFile) {
        FILE* copy = fopen(placed.c_str(), "wb");
        ok = copy && fwrite(text.data(), 1, text.size(), copy) == text.size();
        if (copy && fclose(copy) != 0) ok = false;
        if (!ok) *error = "cannot write " + placed;
    }
    char previous[4096];
    if (ok && !getcwd(previous, sizeof previous)) {
        *error = "cannot tell the current folder";
        ok = false;
    }
    if (ok && chdir(folder.c_str()) != 0) {
        *error = "cannot enter " + folder;
        ok = false;
    }
    if (ok) {
        loadSharedState(settingsPath);
        if (chdir(previous) != 0) {
            *error = std::string("cannot return to ") + previous;
            ok = false;
        }
    }
    unlink(placed.c_str());
    rmdir(folder.c_str());
    return ok;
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
