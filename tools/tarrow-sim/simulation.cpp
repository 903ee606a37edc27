#include "simulation.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "sim/sim.h"
#include "sim/things.h"
#include "core/entry.h"
#include "core/shared_state.h"
#include "settings_file.h"

namespace tarrowsim {

const char* const categoryNames[CategoryCount] = {"objects", "weapons", "corpses", "vehicles", "horses"};

namespace {

constexpr EntityHandle firstHandle = 100; // the player's character is 1
constexpr int64_t calendarStart = 1000000;
constexpr int sampleMilliseconds = 100;

// The builder's kind of each scenario type, in EntityType's order.
constexpr sim::ThingKind thingKinds[] = {
    sim::ThingKind::LooseObject, sim::ThingKind::Landmark, sim::ThingKind::Weapon, sim::ThingKind::Corpse,
    sim::ThingKind::Person,      sim::ThingKind::Horse,    sim::ThingKind::Wagon};
static_assert(sizeof thingKinds / sizeof thingKinds[0] == static_cast<size_t>(EntityType::Wagon) + 1);

// Puts a scenario entity into the world as the builder makes its kind. Everything else the trackers
// ask about it gets the world's neutral answer (zero), which lets a wagon pass the vehicle tracker's
// hold condition and a horse pass the horse tracker's block test.
void placeEntity(const ScenarioEntity& planned, EntityHandle handle) {
    sim::addThing(thingKinds[static_cast<size_t>(planned.type)], handle, Vector3{planned.x, planned.y, 0})
        .excluded = planned.excluded ? 1 : 0;
}

float distanceTo(const ScenarioEntity& planned, const Vector3& player) {
    return sim::distance(Vector3{planned.x, planned.y, 0}, player); // entities stand at z 0
}

} // namespace

int categoryOf(EntityType type) {
    switch (type) {
    case EntityType::Object:
    case EntityType::Landmark:
        return HeldObjects;
    case EntityType::Weapon:
        return HeldWeapons;
    case EntityType::Corpse:
        return HeldCorpses;
    case EntityType::Wagon:
        return HeldVehicles;
    case EntityType::Horse:
        return HeldHorses;
    case EntityType::Person:
        return CategoryCount;
    }
    return CategoryCount;
}

const char* fateName(Fate fate) {
    switch (fate) {
    case Fate::NotYetThere:
        return "not yet there";
    case Fate::Held:
        return "held";
    case Fate::Released:
        return "released";
    case Fate::Cleared:
        return "cleared by the game";
    case Fate::NearNeverHeld:
        return "near, never held";
    case Fate::NeverNear:
        return "never near";
    }
    return "?";
}

Fate EntityStory::fate() const {
    if (!appeared) return Fate::NotYetThere;
    if (cleared) return Fate::Cleared;
    if (held) return Fate::Held;
    if (everHeld) return Fate::Released;
    return everNear ? Fate::NearNeverHeld : Fate::NeverNear;
}

bool runScenario(const Scenario& scenario, const std::string& settingsPath, double mapAt,
                 const Observer& observer, SimulationRun* result, std::string* error) {
    // A fresh world and clocks first: the load sequence stamps the calendar clock.
    sim::reset();
    sim::setRecording(false); // hours of frames: the record would only fill the memory
    sim::setCalendarSeconds(calendarStart);
    if (!loadSettings(settingsPath, error)) return false;

    SimulationRun& run = *result;
    run = SimulationRun{};
    const SharedState& s = sharedState;
    run.settings =
        Settings{{s.trackObjects, s.trackWeapons, s.trackCorpses, s.trackVehicles, s.trackLivingHorses},
                 s.addRange,
                 s.horseAddRange,
                 s.townDeletionCeiling,
                 s.wildernessDeletionCeiling,
                 s.governorEnabled,
                 s.lowestAcceptableFps};

    sim::World& world = sim::world();
    for (const TownArea& town : scenario.towns)
        world.towns.push_back(sim::Town{town.x, town.y, town.radius});
    world.cleanupDistance = scenario.cleanupDistance;
    world.cleanupMs = static_cast<int32_t>(llround(scenario.cleanupSeconds * 1000));

    static int moduleTag;
    DllMain(reinterpret_cast<ModuleHandle>(&moduleTag), DLL_PROCESS_ATTACH, nullptr);

    size_t count = scenario.entities.size();
    std::vector<EntityStory> stories(count);
    std::vector<size_t> order(count); // by the time they appear
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return scenario.entities[a].appearAt < scenario.entities[b].appearAt;
    });
    size_t nextToAppear = 0;
    size_t clearedSeen = 0, outputSeen = 0;
    int lastCount = 0;

    const int64_t endMs = llround(scenario.duration * 1000);
    const int64_t mapMs = mapAt >= 0 && mapAt < scenario.duration ? llround(mapAt * 1000) : endMs;
    bool snapshotTaken = false;
    int64_t nextSampleMs = 0;
    double frameStart = 0; // exact, in ms; the game clock takes it rounded
    int lastProgress = -1;

    auto snapshotAt = [&](double t, Snapshot* shot) {
        shot->time = t;
        shot->playerX = world.playerPosition.x;
        shot->playerY = world.playerPosition.y;
        shot->townRange = sharedState.townDeletionRange;
        shot->wildernessRange = sharedState.wildernessDeletionRange;
        shot->entities = stories;
    };
    auto takeSnapshot = [&](double t) {
        snapshotAt(t, &run.snapshot);
        snapshotTaken = true;
    };

    auto takeSample = [&](int64_t atMs) {
        Sample row{};
        double t = static_cast<double>(atMs) / 1000.0;
        row.time = t;
        row.fps = frameRateAt(scenario, t);
        row.fpsCounted = lastCount;
        row.healthy = sharedState.frameRateHealthy;
        row.worldReady = sharedState.worldReady;
        row.loading = world.loading != 0;
        row.guard = world.guard != 0;
        row.townRange = sharedState.townDeletionRange;
        row.wildernessRange = sharedState.wildernessDeletionRange;
        for (const sim::Entity& e : world.entities) {
            if (!e.held || e.handle < firstHandle) continue;
            int category = categoryOf(scenario.entities[static_cast<size_t>(e.handle - firstHandle)].type);
            if (category < CategoryCount) ++row.held[category];
        }
        row.playerX = world.playerPosition.x;
        row.playerY = world.playerPosition.y;
        run.samples.push_back(row);
        if (observer.sample) observer.sample(row);
        if (observer.moment) {
            Snapshot shot;
            snapshotAt(t, &shot);
            observer.moment(shot);
        }
    };

    // The world as it stands before the first frame.
    float px, py;
    playerPositionAt(scenario, 0, &px, &py);
    world.playerPosition = Vector3{px, py, 0};
    takeSample(0);
    nextSampleMs = sampleMilliseconds;

    while (sim::gameTime() < endMs) {
        int32_t now = sim::gameTime();
        double t = now / 1000.0;
        while (nextToAppear < count && scenario.entities[order[nextToAppear]].appearAt <= t) {
            size_t i = order[nextToAppear++];
            placeEntity(scenario.entities[i], firstHandle + static_cast<EntityHandle>(i));
            stories[i].appeared = true;
        }
        playerPositionAt(scenario, t, &px, &py);
        world.playerPosition = Vector3{px, py, 0};
        world.loading = inPhase(scenario.loading, t) ? 1 : 0;
        const Phase* guard = nullptr;
        world.guard = inPhase(scenario.guard, t, &guard) ? 1 : 0;
        world.readiness = guard && guard->paused ? 1 : 0;

        // The governor counts the passes in each calendar second: the frames that begin in it.
        sim::setCalendarSeconds(calendarStart + now / 1000);
        double frameEnd = frameStart + 1000.0 / frameRateAt(scenario, t);
        int64_t frameMs = llround(frameEnd) - now;
        if (frameMs < 1) { // the game clock counts whole milliseconds
            frameMs = 1;
            frameEnd = now + 1;
        }
        sim::setFrameMilliseconds(static_cast<int32_t>(frameMs));
        sim::runFrame();
        frameStart = frameEnd;
        ++run.frames;

        // What the frame did.
        const std::vector<sim::Entity>& cleared = sim::clearedEntities();
        for (; clearedSeen < cleared.size(); ++clearedSeen) {
            EntityHandle h = cleared[clearedSeen].handle;
            if (h >= firstHandle && static_cast<size_t>(h - firstHandle) < count) {
                EntityStory& story = stories[static_cast<size_t>(h - firstHandle)];
                story.cleared = true;
                story.held = false;
            }
        }
        for (const sim::Entity& e : world.entities) {
            if (e.handle < firstHandle) continue;
            size_t i = static_cast<size_t>(e.handle - firstHandle);
            EntityStory& story = stories[i];
            story.held = e.held;
            story.everHeld = story.everHeld || e.held;
            int range = scenario.entities[i].type == EntityType::Horse ? s.horseAddRange : s.addRange;
            if (!story.everNear &&
                distanceTo(scenario.entities[i], world.playerPosition) <= static_cast<float>(range))
                story.everNear = true;
        }
        const std::vector<std::string>& lines = sim::outputLines();
        for (; outputSeen < lines.size(); ++outputSeen)
            sscanf(lines[outputSeen].c_str(), "FPS: %d", &lastCount);

        int64_t after = sim::gameTime();
        for (; nextSampleMs <= after && nextSampleMs <= endMs; nextSampleMs += sampleMilliseconds)
            takeSample(nextSampleMs);
        if (!snapshotTaken && mapMs < endMs && after >= mapMs)
            takeSnapshot(static_cast<double>(mapMs) / 1000.0);

        int done = static_cast<int>(100 * after / endMs);
        if (observer.progress && done != lastProgress) {
            lastProgress = done;
            observer.progress(done >= 100 ? 1.0 : done / 100.0);
        }
    }
    for (; nextSampleMs <= endMs; nextSampleMs += sampleMilliseconds) // a zero-length tail
        takeSample(nextSampleMs);
    if (!snapshotTaken) takeSnapshot(static_cast<double>(endMs) / 1000.0);
    run.final = stories;

    // The scripts never end on their own: withdraw them, as the module's unload would.
    DllMain(reinterpret_cast<ModuleHandle>(&moduleTag), DLL_PROCESS_DETACH, nullptr);
    return true;
}

} // namespace tarrowsim
