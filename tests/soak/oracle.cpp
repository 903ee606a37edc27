// The oracle: the soak's answers to the natives that show what the plugin does, and its judgement.
#include "oracle.h"

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sim/categories.h"
#include "trackers/horse_tracker.h"
#include "trackers/landmark_models.h"
#include "trackers/vehicle_tracker.h"
#include "world.h"

namespace soak {

namespace {

// A tracker's row from the categories, with the soak's own range of indices of what it lists.
ScriptRow trackerRow(int script, int first, int end) {
    const sim::CategoryRow& row = sim::categoryRows[sim::categoryOfScript(script)];
    return ScriptRow{row.tracker, row.enumerated,
                     row.release, first,
                     end,         row.horseAddRange ? &sharedState.horseAddRange : &sharedState.addRange};
}

} // namespace

const ScriptRow scriptRows[ScriptCount] = {
    trackerRow(ObjectScript, firstObject, firstPickup),
    trackerRow(CorpseScript, firstPed, firstVehicle),
    trackerRow(WeaponScript, firstPickup, firstPed),
    trackerRow(VehicleScript, firstVehicle, entityCount),
    trackerRow(HorseScript, firstPed, firstVehicle),
    {"governor", sim::Pool::Ped, 0, 0, 0, nullptr}, // lists nothing
};

namespace {

// ---- the scripts ----

// The script making the call, by its place in the host's list: the soak starts none of its own, so
// these are the six that DllMain registers, in Script's order (frameEnded checks them).
int runningScript() {
    int script = sim::currentScript();
    if (script < 0 || script >= ScriptCount) die("a native call from a script the soak does not know");
    return script;
}
// ---- what the trackers were shown, and what they did ----

struct Seen { // as the frame begins
    long frame;
    bool ready, healthy;
    int32_t town, wilderness;
    int32_t guard;
    int64_t calendar;
};
Seen seen;

uint8_t heldAtStart[entityCount];
long releasedIn[entityCount + 1];
long heldIn[entityCount + 1];
// By listing position in this frame's pass: the vehicle query's second value, and the player's horse
// as the horse native left it.
int32_t secondWritten[vehicleCount];
EntityHandle playersHorseWritten[pedCount];
int vehicleQueries = 0, horseQueries = 0;
long enumeratedIn[ScriptCount];
bool markerOfThePlayerLast[ScriptCount]; // the wagon fence asks it right before its release
long governorPassIn = -1;
int governorPassesSinceLine = 0;
int64_t stamp = 0;
bool unloaded = false;
size_t linesBefore = 0;

} // namespace

Counts counts;
long violations = 0;

void violation(const char* format, ...) {
    ++violations;
    if (violations > 25) return;
    fprintf(stderr, "soak: frame %ld: ", seen.frame);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
}

namespace {

bool objectSkipped(const sim::Entity& entity) {
    if (entity.filterFirst != 0 || entity.excluded != 0 || entity.filterSecond != 0) return true;
    if (entity.passFirst == 0 && entity.passSecond == 0 && entity.passThird == 0 && entity.skipLast != 0)
        return true;
    return entity.model == excludedModel;
}

bool isHorse(const sim::Entity& entity) {
    return entity.pedKind == game::horsePedKind;
}

// Whether the tracker's rule lets the entity go, with the ranges the trackers saw.
bool beyondReleaseDistance(int script, const sim::Entity& entity, const Traits& t) {
    float away = playerDistance(entity);
    float town = static_cast<float>(seen.town), wilderness = static_cast<float>(seen.wilderness);
    switch (script) {
    case ObjectScript:
        if (t.landmark) return away > landmarkReleaseDistance;
        break;
    case HorseScript:
        if (away > wilderness) return true;
        if ((entity.model == horseModelPassing && !entity.horseFree) || sim::inTown(entity.position))
            return away > town;
        return false;
    default:
        break;
    }
    return away > (sim::inTown(entity.position) ? town : wilderness);
}

// Whether the tracker may hold the entity, given what the vehicle query wrote as its second value and
// what the horse native left as the player's horse for it.
bool eligibleForHold(int script, const sim::Entity& entity, int32_t second, EntityHandle playersHorseNow) {
    switch (script) {
    case ObjectScript:
        return !objectSkipped(entity);
    case CorpseScript:
        return entity.corpse;
    case VehicleScript: {
        const sim::Entity* driver = entityOf(entity.driver);
        bool term = entity.term || (driver != nullptr && driver->corpse);
        bool condition = (!sim::inTown(entity.position) && term) || second == 0 || !entity.indexGuard;
        return entity.model != excludedVehicleModel && entity.marker != game::wagonMarker && condition;
    }
    case HorseScript:
        return isHorse(entity) && !entity.horseBlocked && !sim::inTown(entity.position) &&
               entity.model == horseModelPassing && entity.horseFree && entity.handle != playersHorseNow;
    default:
        return true;
    }
}

sim::Answer onHold(const sim::NativeArguments& a) {
    int script = runningScript();
    ++counts.holds;
    EntityHandle handle = a.intAt(0);
    if (!seen.ready) violation("%s held %d while the world was not ready", scriptRows[script].name, handle);
    if (sharedState.governorEnabled && !seen.healthy)
        violation("%s held %d with the frame-rate gate closed", scriptRows[script].name, handle);
    if (seen.guard != 0) violation("%s held %d under the guard query", scriptRows[script].name, handle);
    if (sim::Entity* entity = entityOf(handle)) {
        int32_t range = *scriptRows[script].addRange;
        if (entity->kind != scriptRows[script].kind ||
            !(playerDistance(*entity) <= static_cast<float>(range)))
            violation("%s held %d, %.1f away, beyond its add range", scriptRows[script].name, handle,
                      static_cast<double>(playerDistance(*entity)));
        const Traits* t = traitsOf(handle);
        // The vehicle query and the horse native wrote these for this entity.
        if (t == nullptr || !eligibleForHold(script, *entity, vehicleTrackerState.vehicleQuerySecond,
                                             horseTrackerState.playerHorseHandle))
            violation("%s held %d, which it may not hold", scriptRows[script].name, handle);
        entity->held = true;
        heldIn[entity - &entityAt(0)] = seen.frame;
    }
    return sim::Answer{};
}

sim::Answer onRelease(uint64_t hash, const sim::NativeArguments& a) {
    int script = runningScript();
    int32_t* place = a.pointerAt<int32_t>(0);
    EntityHandle handle = *place;
    sim::Entity* entity = entityOf(handle);
    const Traits* t = traitsOf(handle);
    if (script == VehicleScript && markerOfThePlayerLast[script]) {
        // The wagon fence: no distance, guard or exclusion; only its own three conditions.
        ++counts.wagonReleases;
        if (episodes.wagonLeft == 0 || !episodes.wagonMarkerOn || handle != episodes.wagon)
            violation("a wagon-fence release of %d without its conditions", handle);
    } else if (script == HorseScript && place == &horseTrackerState.playerHorseHandle) {
        // The player's horse: released whenever listed, held and passing the model test.
        ++counts.playersHorseReleases;
        if (entity == nullptr || !entity->held || entity->model != horseModelPassing)
            violation("a player's-horse release of %d, which is not held or fails the model test", handle);
    } else {
        ++counts.releases;
        if (hash != scriptRows[script].releaseNative)
            violation("%s released with the wrong native", scriptRows[script].name);
        if (seen.guard != 0)
            violation("%s released %d under the guard query", scriptRows[script].name, handle);
        if (entity == nullptr || t == nullptr || entity->kind != scriptRows[script].kind) {
            violation("%s released %d, which is none of its kind", scriptRows[script].name, handle);
        } else {
            if (entity->excluded != 0)
                violation("%s released the excluded %d", scriptRows[script].name, handle);
            if ((script == ObjectScript && objectSkipped(*entity)) ||
                (script == HorseScript && !isHorse(*entity)))
                violation("%s released %d, which its filters leave alone", scriptRows[script].name, handle);
            if (!beyondReleaseDistance(script, *entity, *t))
                violation("%s released %d within its release distance (%.1f away, ranges %d and %d)",
                          scriptRows[script].name, handle, static_cast<double>(playerDistance(*entity)),
                          seen.town, seen.wilderness);
        }
    }
    if (entity != nullptr) {
        entity->held = false;
        releasedIn[entity - &entityAt(0)] = seen.frame;
    }
    if (chance(0.1)) { // the release native may rewrite the place it was given
        const int32_t junk[] = {0, -1, INT32_MIN, INT32_MAX, firstHandle + below(entityCount)};
        *place = junk[below(5)];
        ++counts.junkWritten;
    }
    return sim::Answer{};
}

void markEnumerated(int script) {
    ++counts.enumeratingPasses;
    enumeratedIn[script] = seen.frame;
    if (!seen.ready) violation("%s enumerated while the world was not ready", scriptRows[script].name);
}

sim::Answer truth(bool value) {
    return sim::intAnswer(value ? 1 : 0);
}

void answerTheNatives() {
    using sim::answer;
    using sim::Answer;
    using Arguments = const sim::NativeArguments&;
    answer(native::playerCharacterQuery, [](Arguments) {
        int script = runningScript();
        if (script == VehicleScript) vehicleQueries = 0;
        if (script == HorseScript) horseQueries = 0;
        ++counts.trackerPasses;
        if (unloaded) violation("a tracker ran after unload");
        return sim::intAnswer(playerCharacter);
    });
    answer(native::loadingTest, [](Arguments) {
        runningScript();
        ++counts.governorPasses;
        ++governorPassesSinceLine;
        governorPassIn = seen.frame;
        return sim::intAnswer(sim::world().loading);
    });
    // The first call of a pass after its enumeration.
    sim::answerFor(native::positionQuery, playerCharacter, [](Arguments) {
        int script = runningScript();
        if (script != ObjectScript) markEnumerated(script); // the object tracker asks it for every object
        return sim::vectorAnswer(sim::world().playerPosition);
    });
    answer(native::excludedModelEntityQuery, [](Arguments) {
        markEnumerated(runningScript());
        return sim::intAnswer(excludedModelEntity);
    });

    answer(native::holdCall, onHold);
    for (uint64_t hash : {native::objectRelease, native::pedRelease, native::vehicleRelease})
        answer(hash, [hash](Arguments a) { return onRelease(hash, a); });
    answer(native::exclusionQuery, [](Arguments a) {
        markerOfThePlayerLast[runningScript()] = false;
        const sim::Entity* entity = entityOf(a.intAt(0));
        return sim::word64Answer(entity != nullptr ? entity->excluded : 0);
    });
    // The player's marker is the wagon fence's; a vehicle's is its own, answered by the world.
    sim::answerFor(native::markerQuery, playerCharacter, [](Arguments) {
        markerOfThePlayerLast[runningScript()] = true;
        return sim::intAnswer(episodes.wagonLeft > 0 && episodes.wagonMarkerOn ? game::wagonMarker : 0);
    });
    answer(native::namedAssetTest, [](Arguments) { return truth(episodes.wagonLeft > 0); });
    answer(native::playerVehicleQuery,
           [](Arguments) { return sim::intAnswer(episodes.wagonLeft > 0 ? episodes.wagon : 0); });

    // Natives that write through the addresses they get, with anything at all.
    answer(native::vehicleQuery, [](Arguments a) {
        int32_t second = chance(0.5) ? 0 : static_cast<int32_t>(next() | 1);
        *a.pointerAt<int32_t>(1) = static_cast<int32_t>(next());
        *a.pointerAt<int32_t>(2) = second;
        if (vehicleQueries < vehicleCount) secondWritten[vehicleQueries++] = second;
        return Answer{};
    });
    answer(native::playerHorseQuery, [](Arguments a) {
        double what = unit();
        if (what < 0.85) {
            *a.pointerAt<int32_t>(1) = playersHorse;
        } else if (what < 0.9) {
            const int32_t junk[] = {0, -1, INT32_MIN, firstHandle + below(entityCount)};
            *a.pointerAt<int32_t>(1) = junk[below(4)];
        } // else it writes nothing
        if (horseQueries < pedCount) playersHorseWritten[horseQueries++] = *a.pointerAt<int32_t>(1);
        return Answer{};
    });
}

// ---- the checks after each frame ----

void checkFrame() {
    // Whatever a tracker's next pass should have released, with the guard query at zero.
    if (seen.guard == 0) {
        for (int script = ObjectScript; script <= HorseScript; ++script) {
            if (enumeratedIn[script] != seen.frame) continue;
            for (int i = scriptRows[script].first; i < scriptRows[script].end; ++i) {
                const sim::Entity& entity = entityAt(i);
                const Traits& t = traits[i];
                if (!heldAtStart[i] || !entity.listed || entity.excluded != 0) continue;
                if (script == ObjectScript && objectSkipped(entity)) continue;
                if (script == HorseScript && !isHorse(entity)) continue;
                if (!beyondReleaseDistance(script, entity, t)) continue;
                ++counts.releasesDue;
                if (releasedIn[i] != seen.frame)
                    violation(
                        "%s kept %d, held and %.1f away, beyond its release distance (ranges %d and %d)",
                        scriptRows[script].name, entity.handle, static_cast<double>(playerDistance(entity)),
                        seen.town, seen.wilderness);
            }
        }
    }

    // Whatever a tracker's pass should have held, with every gate open.
    bool gatesOpen = seen.ready && (seen.healthy || !sharedState.governorEnabled) && seen.guard == 0;
    for (int script = ObjectScript; gatesOpen && script <= HorseScript; ++script) {
        if (enumeratedIn[script] != seen.frame) continue;
        int32_t range = *scriptRows[script].addRange;
        int listed = 0;
        for (int i = scriptRows[script].first; i < scriptRows[script].end; ++i) {
            const sim::Entity& entity = entityAt(i);
            if (!entity.listed) continue;
            int position = listed++;
            // Not held as the tracker found it: the corpse tracker's holds come before the horse tracker.
            if (heldAtStart[i] || (script == HorseScript && heldIn[i] == seen.frame)) continue;
            if (!(playerDistance(entity) <= static_cast<float>(range))) continue;
            int32_t second = script == VehicleScript ? secondWritten[position] : 0;
            EntityHandle playersHorseNow = script == HorseScript ? playersHorseWritten[position] : 0;
            if (!eligibleForHold(script, entity, second, playersHorseNow)) continue;
            ++counts.holdsDue;
            if (heldIn[i] != seen.frame)
                violation("%s did not hold %d, %.1f away", scriptRows[script].name, entity.handle,
                          static_cast<double>(playerDistance(entity)));
        }
    }

    // Both live ranges between the floor (or a ceiling below it) and their ceilings.
    auto inBounds = [](int32_t range, int32_t ceiling) {
        return range >= std::min(300, ceiling) && range <= ceiling;
    };
    if (!inBounds(sharedState.townDeletionRange, sharedState.townDeletionCeiling) ||
        !inBounds(sharedState.wildernessDeletionRange, sharedState.wildernessDeletionCeiling))
        violation("live ranges %d and %d outside their bounds", sharedState.townDeletionRange,
                  sharedState.wildernessDeletionRange);

    // One FPS line for each pass of the governor that reads the calendar a second or more past the
    // last line, or earlier than it (the clock set back counts as a second gone by), with the passes
    // it counted since; never while the clock cannot be read.
    const std::vector<std::string>& lines = sim::outputLines();
    double sinceStamp = static_cast<double>(seen.calendar) - static_cast<double>(stamp);
    bool due = governorPassIn == seen.frame && seen.calendar != -1 && (sinceStamp >= 1.0 || sinceStamp < 0.0);
    size_t added = lines.size() - linesBefore;
    if (added != (due ? 1u : 0u)) violation("%zu FPS lines where %d were due", added, due ? 1 : 0);
    if (added == 1) {
        ++counts.lines;
        std::string expected = "FPS: " + std::to_string(governorPassesSinceLine) + "\n";
        if (lines.back() != expected)
            violation("the line \"%.20s\" where \"FPS: %d\" was due", lines.back().c_str(),
                      governorPassesSinceLine);
        stamp = seen.calendar;
        governorPassesSinceLine = 0;
    }
}

} // namespace

void startOracle() {
    stamp = sharedState.secondStamp;
    answerTheNatives();
    std::fill(std::begin(releasedIn), std::end(releasedIn), -1);
    std::fill(std::begin(heldIn), std::end(heldIn), -1);
    std::fill(std::begin(enumeratedIn), std::end(enumeratedIn), -1);
}

void frameBegins(long frame) {
    seen = Seen{frame,
                sharedState.worldReady,
                sharedState.frameRateHealthy,
                sharedState.townDeletionRange,
                sharedState.wildernessDeletionRange,
                sim::world().guard,
                sim::calendarNow()};
    counts.framesNotReady += !seen.ready;
    counts.framesGateClosed += sharedState.governorEnabled && !seen.healthy;
    counts.framesGuarded += seen.guard != 0;
    counts.framesUnreadable += seen.calendar == -1;
    counts.framesLoading += sim::world().loading != 0;
    for (int i = 0; i < entityCount; ++i)
        heldAtStart[i] = entityAt(i).held;
    linesBefore = sim::outputLines().size();
}

void frameEnded(long frame) {
    if (frame == 0) {
        const ScriptFunction registered[ScriptCount] = {objectTracker,  corpseTracker, weaponTracker,
                                                        vehicleTracker, horseTracker,  governorThread};
        if (sim::scripts().size() != ScriptCount) die("the plugin did not register six scripts");
        for (int i = 0; i < ScriptCount; ++i) {
            if (sim::scripts()[static_cast<size_t>(i)].function != registered[i])
                die("the scripts were not registered in the soak's order");
            if (sim::scriptActivity(i).nativeCalls == 0) die("not every script ran in the first frame");
        }
    }
    checkFrame();
}

void pluginUnloaded() {
    unloaded = true;
}

} // namespace soak
