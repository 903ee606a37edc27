// What the game sees of one pass of each tracker (and of the governor) in a fixed scene: every call,
// with the native's hash as the plugin pushed it and every argument slot, one line each.
//
// The recording in tests/data/tracker_calls.txt was made from a build and is committed; the test
// compares this build's calls with it. It is the one record of the game's facts (hashes, option
// numbers, markers, names) that does not read natives.h: the plugin, the stand-in host and the
// exact-call tests all read that list, so a wrong fact there is wrong on every side of them, and
// only a recording taken before the change tells. Rewritten only by `make calls-baseline`, by a
// change that means to call the game differently; its commit says why.
//
// tracker_calls --check FILE: exits 1 at the first line that differs, and says where.
// tracker_calls --write FILE: writes the recording.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/plugin_state.h"
#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sim/sim.h"
#include "sim/things.h"
#include "trackers/horse_tracker.h"
#include "trackers/sweep.h"
#include "trackers/vehicle_tracker.h"

namespace {

using sim::Pool;
using sim::ThingKind;

// ---- the scene ----
// The player at the origin; a town from x = 250 to 550. For each kind: one to hold, one held far away
// to release, one held near to keep, one that is not held and out of reach, one that the rules
// leave alone; and the departures of each tracker. Handles are 0x1100 and up, by kind.

// The game's answers that the plugin compares with, written here as the game gives them, not read
// from natives.h: a wrong value there then changes what the plugin does, and so the recording.
constexpr int32_t horsePedKind = static_cast<int32_t>(0x9BA3F8C6);
constexpr int32_t wagonMarker = 14594;

constexpr Vector3 at(float x) {
    return Vector3{x, 0, 0};
}

sim::Entity& add(ThingKind kind, EntityHandle handle, float x, bool held, const char* model) {
    sim::Entity& thing = sim::addThing(kind, handle, at(x), model);
    thing.held = held;
    if (thing.pedKind != 0) thing.pedKind = horsePedKind;
    return thing;
}

void buildScene() {
    sim::World& w = sim::world();
    w.towns.push_back({400, 0, 150});

    // Pickups.
    add(ThingKind::Weapon, 0x1100, 5, false, "w_repeater_carbine01");                 // held now
    add(ThingKind::Weapon, 0x1101, 700, true, "w_repeater_carbine01");                // released (wilderness)
    add(ThingKind::Weapon, 0x1102, 30, true, "w_repeater_carbine01");                 // kept
    add(ThingKind::Weapon, 0x1103, 100, false, "w_repeater_carbine01");               // out of reach
    add(ThingKind::Weapon, 0x1104, 450, true, "w_repeater_carbine01");                // released (town)
    add(ThingKind::Weapon, 0x1105, 900, true, "w_repeater_carbine01").excluded = 0x1; // excluded

    // Objects: the filters, the model exclusion and the landmark rule.
    add(ThingKind::LooseObject, 0x1200, 5, false, "p_crate03x");                 // held now
    add(ThingKind::LooseObject, 0x1201, 700, true, "p_crate03x");                // released
    add(ThingKind::Landmark, 0x1202, 1150, true, "p_sign01x");                   // kept out to 1200
    add(ThingKind::Landmark, 0x1203, 1300, true, "p_sign01x");                   // released
    add(ThingKind::LooseObject, 0x1204, 5, false, "p_crate03x").filterFirst = 1; // skipped
    sim::Entity& letThrough = add(ThingKind::LooseObject, 0x1205, 5, false, "p_crate03x");
    letThrough.passSecond = 1; // the let-through group ends at its second answer
    add(ThingKind::LooseObject, 0x1206, 5, false, "p_crate03x").skipLast = 1; // skipped by the last
    add(ThingKind::LooseObject, 0x1207, 5, false, "p_barrel01x");             // the excluded model
    sim::Entity& excluded = add(ThingKind::Person, 0x1208, 50, false, "p_barrel01x");
    excluded.listed = false;
    sim::answer(native::excludedModelEntityQuery, sim::intAnswer(0x1208));

    // Peds: corpses and people for the corpse tracker, horses for the living-horse tracker.
    add(ThingKind::Corpse, 0x1300, 5, false, "a_m_m_valfarmer_01");  // held now, then the option
    add(ThingKind::Corpse, 0x1301, 700, true, "a_m_m_valfarmer_01"); // released
    add(ThingKind::Person, 0x1302, 5, false, "a_m_m_valfarmer_01");  // no corpse: left alone
    add(ThingKind::Horse, 0x1303, 10, false, nullptr);               // held now, then the option
    add(ThingKind::Horse, 0x1304, 700, true, nullptr);               // released beyond the wilderness
    add(ThingKind::Horse, 0x1305, 450, true, nullptr);               // in town: released beyond 300
    add(ThingKind::PlayersHorse, 0x1306, 3, true, nullptr);          // released whenever listed
    sim::Entity& blocked = add(ThingKind::Horse, 0x1307, 10, false, nullptr);
    blocked.horseBlocked = true;

    // Vehicles: the hold condition, the wagon-fence release and the index block.
    sim::Entity& wagon = add(ThingKind::Wagon, 0x1400, 5, false, "wagon02x"); // held now
    wagon.term = true;
    wagon.indexGuard = true;
    add(ThingKind::Wagon, 0x1401, 700, true, "wagon02x");                      // released
    add(ThingKind::Wagon, 0x1402, 5, false, "wagon02x").marker = wagonMarker;  // never held
    sim::Entity& fenced = add(ThingKind::Wagon, 0x1403, 20, true, "wagon02x"); // the fence's
    fenced.indexGuard = true;
    sim::answer(native::vehicleQuery, [](const sim::NativeArguments& a) {
        *a.pointerAt<int32_t>(1) = 0x41;
        *a.pointerAt<int32_t>(2) = 1;
        return sim::Answer{};
    });
    sim::answer(native::namedAssetTest, sim::intAnswer(1));
    sim::answer(native::playerVehicleQuery, sim::intAnswer(0x1403));
    sim::answerFor(native::markerQuery, w.playerCharacter, sim::intAnswer(wagonMarker));
    sim::answerFor(native::vehicleIndexedEntity, 0x1400, sim::intAnswer(0x1410));
}

// ---- the recording ----

std::string number(uint64_t value) {
    char text[24];
    snprintf(text, sizeof text, value < 1000 ? "%llu" : "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// An argument slot as the game reads it: an address as what it names (a slot of the array the
// script last listed into, a tracker's state, or the text that the native reads from it), any
// other slot as its number.
std::string argument(uint64_t value, const std::string& name, const int* handles) {
    const auto* place = reinterpret_cast<const int32_t*>(value); // NOLINT(performance-no-int-to-ptr)
    if (handles != nullptr && place >= handles && place < handles + handleCapacity)
        return "&slot[" + std::to_string(place - handles) + "]";
    if (place == &vehicleTrackerState.vehicleQueryFirst) return "&vehicleQueryFirst";
    if (place == &vehicleTrackerState.vehicleQuerySecond) return "&vehicleQuerySecond";
    if (place == &horseTrackerState.playerHorseHandle) return "&playerHorseHandle";
    if (name == "nameHash" || name == "namedAssetTest" || name == "loadingNoticeText") {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed the text's address
        return "\"" + std::string(reinterpret_cast<const char*>(value)) + "\"";
    }
    return number(value);
}

void recordScript(const char* title, std::vector<std::string>& lines) {
    lines.push_back(std::string("# ") + title);
    const int* handles = nullptr;
    for (const sim::Event& event : sim::record()) {
        if (event.script != 0) continue;
        switch (event.kind) {
        case sim::EventKind::Wait:
            lines.push_back("wait " + std::to_string(event.milliseconds));
            break;
        case sim::EventKind::Enumerate: {
            static const char* const enumerators[] = {"worldGetAllObjects", "worldGetAllPeds",
                                                      "worldGetAllPickups", "worldGetAllVehicles"};
            handles = event.handles;
            lines.push_back(std::string(enumerators[static_cast<int>(event.enumerated)]) + " " +
                            std::to_string(event.capacity) + " -> " + std::to_string(event.count));
            break;
        }
        case sim::EventKind::Native: {
            std::string name = sim::nativeName(event.hash);
            char hash[24];
            snprintf(hash, sizeof hash, "0x%016llX", static_cast<unsigned long long>(event.hash));
            std::string line = name + " " + hash;
            for (uint64_t slot : event.arguments)
                line += " " + argument(slot, name, handles);
            lines.push_back(line);
            break;
        }
        default:
            break;
        }
    }
}

std::vector<std::string> recording() {
    struct Pass {
        const char* title;
        ScriptFunction function;
        int32_t guard, loading;
    };
    // clang-format off
    const Pass passes[] = {
        {"weaponTracker",                         weaponTracker,  0, 0},
        {"weaponTracker, the guard on",           weaponTracker,  1, 0},
        {"corpseTracker",                         corpseTracker,  0, 0},
        {"objectTracker",                         objectTracker,  0, 0},
        {"vehicleTracker",                        vehicleTracker, 0, 0},
        {"horseTracker",                          horseTracker,   0, 0},
        {"governorThread, ready",                 governorThread, 0, 0},
        {"governorThread, the guard on",          governorThread, 1, 0},
        {"governorThread, loading",               governorThread, 0, 1},
    };
    // clang-format on
    std::vector<std::string> lines;
    for (const Pass& pass : passes) {
        sim::reset();
        resetPluginState("/nonexistent/KelmTarrow.ini"); // the defaults
        sharedState.worldReady = true;
        sharedState.frameRateHealthy = true;
        buildScene();
        sim::world().guard = pass.guard;
        sim::world().loading = pass.loading;
        sim::startScript(pass.function);
        sim::runFrame();
        recordScript(pass.title, lines);
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "--check") != 0 && strcmp(argv[1], "--write") != 0)) {
        fprintf(stderr, "usage: %s --check|--write FILE\n", argv[0]);
        return 2;
    }
    std::vector<std::string> lines = recording();
    if (strcmp(argv[1], "--write") == 0) {
        FILE* file = fopen(argv[2], "w");
        if (file == nullptr) {
            perror(argv[2]);
            return 2;
        }
        for (const std::string& line : lines)
            fprintf(file, "%s\n", line.c_str());
        fclose(file);
        printf("tracker calls: %zu lines written to %s\n", lines.size(), argv[2]);
        return 0;
    }

    FILE* file = fopen(argv[2], "r");
    if (file == nullptr) {
        perror(argv[2]);
        return 2;
    }
    std::vector<std::string> recorded;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        size_t length = strcspn(buffer, "\n");
        recorded.emplace_back(buffer, length);
    }
    fclose(file);
    const char* advice =
        "if the game is meant to see this, run `make calls-baseline` and say why in the commit";
    std::string section;
    for (size_t i = 0; i < lines.size() || i < recorded.size(); ++i) {
        const std::string& now = i < lines.size() ? lines[i] : std::string("(nothing)");
        const std::string& then = i < recorded.size() ? recorded[i] : std::string("(nothing)");
        if (then.rfind("# ", 0) == 0) section = then.substr(2);
        if (now != then) {
            fprintf(
                stderr,
                "tracker calls: %s:%zu (%s) differs from the recording\n  recorded: %s\n  now:      %s\n%s\n",
                argv[2], i + 1, section.c_str(), then.c_str(), now.c_str(), advice);
            return 1;
        }
    }
    printf("tracker calls: %zu lines as recorded\n", lines.size());
    return 0;
}
