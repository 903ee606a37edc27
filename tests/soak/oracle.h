// The soak's oracle: what every tracker and the governor should do with what they were shown. It
// answers the natives that show a hold, a release or a pass, judges each as it happens, and after
// each frame checks what was due and did not happen.
//
// The world changes only between frames, and within a frame every tracker runs before the governor,
// so what the trackers act on in a frame is the shared state as the frame began and the world as it
// stands.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "sim/sim.h"

namespace soak {

// The scripts, in the order DllMain registers them.
enum Script {
    ObjectScript,
    CorpseScript,
    WeaponScript,
    VehicleScript,
    HorseScript,
    GovernorScript,
    ScriptCount
};

// One row per script: what it lists, how it releases and how near it holds.
struct ScriptRow {
    const char* name;
    sim::Pool kind;         // the entities it lists
    uint64_t releaseNative; // its sweep's release
    int first, end;         // their indices in the world
    const int32_t* addRange;
};
extern const ScriptRow scriptRows[ScriptCount];

struct Counts {
    long trackerPasses, enumeratingPasses, holds, holdsDue, releases, wagonReleases, playersHorseReleases,
        releasesDue, junkWritten, governorPasses, lines, framesNotReady, framesGateClosed, framesGuarded,
        framesUnreadable, framesLoading;
};
extern Counts counts;
extern long violations;

void violation(const char* format, ...);

// Before the plugin loads: the oracle's answers to the natives, and the stamp as loaded.
void startOracle();
// Before each frame, once the world has changed: what the trackers will be shown.
void frameBegins(long frame);
// After each frame: what was due.
void frameEnded(long frame);
// After the plugin's unload: no tracker may run again.
void pluginUnloaded();

} // namespace soak
