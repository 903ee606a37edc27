// Playing a scenario: the world set up from it, then frame by frame the things streamed in, the
// probes laid and read (probes.cpp), the frame run and what it did noted, the timeline's rows taken
// (timeline.cpp); at the end, what became of each thing, read back from the world's history.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "playing.h"
#include "sim/things.h"

namespace player {

using namespace sim;

double realNow(const Hooks& hooks) {
    return hooks.realSeconds != nullptr ? hooks.realSeconds(hooks.context) : 0.0;
}

void say(const Hooks& hooks, const char* text) {
    if (hooks.live != nullptr) hooks.live(hooks.context, text);
}

Fate ThingRun::fate() const {
    if (!appeared) return Fate::NotYetThere;
    if (cleared) return Fate::Cleared;
    if (held) return Fate::Held;
    if (everHeld) return Fate::Released;
    return everNear ? Fate::NearNeverHeld : Fate::NeverNear;
}

namespace {

Vector3 placeOf(const Placement& placed) {
    return Vector3{placed.x, placed.y, 0}; // things stand on the ground
}

int enumerationsOf(int kindIndex) { // every script's, of one Pool; -1: of every Pool
    int total = 0;
    for (size_t i = 0; i < scripts().size(); ++i) {
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        for (int k = 0; k < poolCount; ++k)
            if (kindIndex < 0 || k == kindIndex) total += activity.enumerations[k];
    }
    return total;
}

// ---- before the first frame ----

// A fresh world from the scenario: towns, cleanup, path, phases, the player's horse and the
// add-range probes.
void setUpWorld(const Scenario& scenario, const HandleBlocks& blocks) {
    reset();
    setRecording(false); // thousands of calls a frame; the world's history says what matters
    World& w = world();
    for (const TownArea& town : scenario.towns)
        w.towns.push_back(Town{town.x, town.y, town.radius});
    w.cleanupDistance = scenario.cleanupDistance;
    w.cleanupMs = static_cast<int32_t>(llround(scenario.cleanupSeconds * 1000));
    w.keepHistory = true;
    w.path = scenario.path;
    w.phases = scenario.phases;
    w.playerPosition = pathPosition(scenario.path, 0);

    if (scenario.playersHorse)
        addThing(ThingKind::PlayersHorse, playersHorseHandle, w.playerPosition).held =
            scenario.playersHorseHeld;
    layAddProbes(scenario, blocks, w.playerPosition);
}

// ---- the steps of a frame ----

// The game puts in what is due: by its time, and where the scenario streams things in, once the
// player has first come near it.
void streamIn(Playing& p, int32_t t) {
    const std::vector<Placement>& entities = p.scenario.placements;
    double now = t / 1000.0;
    for (size_t k = p.nextToAppear; k < p.order.size(); ++k) {
        size_t i = p.order[k];
        const Placement& placed = entities[i];
        if (placed.appearAt > now) break;
        ThingRun& thing = p.run.things[i];
        if (thing.appeared) continue;
        Vector3 at = placeOf(placed);
        if (p.scenario.streamIn > 0 && distance(at, world().playerPosition) > p.scenario.streamIn) continue;
        addThing(placed.kind, p.blocks.things + static_cast<EntityHandle>(i), at,
                 placed.model.empty() ? nullptr : placed.model.c_str())
            .excluded = placed.excluded ? 1 : 0;
        thing.appeared = true;
        thing.appearedAt = t;
        if (k == p.nextToAppear) ++p.nextToAppear;
    }
}

// How near each thing came, and how far it got while held, as the frame begins.
void noteDistances(Playing& p) {
    for (const Entity& entity : world().entities) {
        ThingRun* thing = thingOf(p, entity.handle);
        if (thing == nullptr) continue;
        float d = distance(entity.position, world().playerPosition);
        thing->minDistance = std::min(thing->minDistance, d);
        if (entity.held) thing->maxHeldDistance = std::max(thing->maxHeldDistance, d);
    }
}

// The frame's length from the scenario's frame rate, in whole milliseconds that add up exactly.
int32_t frameLength(Playing& p, int32_t t, double* frameEnd) {
    *frameEnd = p.frameStart + 1000.0 / frameRateAt(p.scenario, t / 1000.0);
    int32_t frameMs = static_cast<int32_t>(llround(*frameEnd)) - t;
    if (frameMs < 1) {
        frameMs = 1;
        *frameEnd = t + 1;
    }
    return frameMs;
}

void countWindows(Playing& p, int32_t t, int32_t frameMs, int enumerated) {
    for (size_t i = 0; i < p.scenario.windows.size(); ++i) {
        const Window& window = p.scenario.windows[i];
        // The first frame of a window still acts on what the governor saw the frame before.
        if (t > window.fromMs && t < window.toMs && t - frameMs >= window.fromMs) {
            ++p.run.windows[i].frames;
            p.run.windows[i].enumerations += enumerated;
        }
    }
}

void collectOutput(Playing& p, int32_t t) {
    if (p.hooks.collectOutput != nullptr) p.hooks.collectOutput(p.hooks.context);
    const std::vector<std::string>& lines = outputLines();
    for (; p.outputSeen < lines.size(); ++p.outputSeen) {
        std::string text = lines[p.outputSeen];
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        p.run.output.push_back(OutputLine{realNow(p.hooks) - p.realStart, t, text});
        sscanf(text.c_str(), "FPS: %d", &p.lastCount);
        char progress[96];
        snprintf(progress, sizeof progress, "  %5.1f s  the plugin prints \"%s\"", t / 1000.0, text.c_str());
        say(p.hooks, progress);
    }
}

void noteFirstHold(Playing& p, int32_t t) {
    const std::vector<Change>& changes = history();
    for (; p.historySeen < changes.size(); ++p.historySeen) {
        const Change& change = changes[p.historySeen];
        if (change.kind == ChangeKind::Held && change.script >= 0 && p.run.firstHoldAt < 0)
            p.run.firstHoldAt = t;
    }
}

// What the frame did to each thing, as its end sees it.
void noteStories(Playing& p) {
    const std::vector<Entity>& cleared = clearedEntities();
    for (; p.clearedSeen < cleared.size(); ++p.clearedSeen) {
        if (ThingRun* thing = thingOf(p, cleared[p.clearedSeen].handle)) {
            thing->cleared = true;
            thing->held = false;
        }
    }
    const Vector3 player = world().playerPosition;
    for (const Entity& entity : world().entities) {
        ThingRun* thing = thingOf(p, entity.handle);
        if (thing == nullptr) continue;
        thing->held = entity.held;
        thing->everHeld = thing->everHeld || entity.held;
        if (!p.run.viewed) continue; // the add ranges are the plugin's
        const Placement& placed = p.scenario.placements[static_cast<size_t>(entity.handle - p.blocks.things)];
        int range = placed.kind == ThingKind::Horse ? p.run.settings.horseAddRange : p.run.settings.addRange;
        if (!thing->everNear && distance(placeOf(placed), player) <= static_cast<float>(range))
            thing->everNear = true;
    }
}

void unloadPlugin(const Hooks& hooks, ModuleHandle module, Run& run) {
    UnloadResult& u = run.unload;
    u.done = true;
    u.atMs = gameTime();
    for (size_t i = 0; i < scripts().size(); ++i) {
        if (scripts()[i].module != module) continue;
        ++u.scripts;
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        if (activity.waiting && !scripts()[i].finished) {
            ++u.waiting;
            if (activity.waitingFor >= pauseMilliseconds) ++u.waitingLong;
        }
    }
    int before = unregisterCalls();
    u.moduleGone = hooks.unloadPlugin != nullptr && hooks.unloadPlugin(hooks.context, module);
    u.unregisterCalls = unregisterCalls() - before;
    for (const Script& script : scripts())
        if (script.module == module && script.withdrawn) ++u.withdrawn;
    // A script of a module that is gone must never run again: its code is no longer there.
    run.scriptsOutlivedUnload = u.withdrawn < u.scripts;
}

// One frame of the scenario; false when the play must stop (the plugin's scripts outlived its unload).
bool playFrame(Playing& p) {
    const Scenario& scenario = p.scenario;
    Run& run = p.run;
    const int32_t t = gameTime();
    if (p.module != nullptr && !run.unload.done && scenario.unloadAt >= 0 &&
        t >= llround(scenario.unloadAt * 1000)) {
        unloadPlugin(p.hooks, p.module, run);
        if (run.scriptsOutlivedUnload) return false;
    }
    bool pluginLive = p.module != nullptr && !run.unload.done;

    streamIn(p, t);
    bool probing =
        p.probeIndex < scenario.probesAt.size() && t >= llround(scenario.probesAt[p.probeIndex] * 1000);
    const int pickupKind = static_cast<int>(Pool::Pickup);
    int weaponSweepsBefore = 0;
    if (probing) {
        layRangeProbes(p);
        weaponSweepsBefore = enumerationsOf(pickupKind);
    }
    noteDistances(p);

    double frameEnd;
    int32_t frameMs = frameLength(p, t, &frameEnd);
    setFrameMilliseconds(frameMs);
    if (p.hooks.beforeFrame != nullptr) p.hooks.beforeFrame(p.hooks.context, t);
    if (run.paced && pluginLive && p.hooks.sleepSeconds != nullptr) {
        double ahead = p.realStart + t / 1000.0 - realNow(p.hooks);
        if (ahead > 0) p.hooks.sleepSeconds(p.hooks.context, ahead);
    }

    int enumerationsBefore = enumerationsOf(-1);
    Vector3 playerBefore = world().playerPosition;
    runFrame();
    ++run.frames;
    run.step = std::max(run.step, distance(playerBefore, world().playerPosition));
    if (run.unload.done) ++run.unload.framesAfter;

    countWindows(p, t, frameMs, enumerationsOf(-1) - enumerationsBefore);
    collectOutput(p, t);
    noteFirstHold(p, t);
    noteStories(p);
    if (probing) {
        bool observed = pluginLive && enumerationsOf(pickupKind) > weaponSweepsBefore;
        run.probes.push_back(readRangeProbes(p, t, observed));
        ++p.probeIndex;
    }
    p.frameStart = frameEnd;
    noteTimeline(p);
    return true;
}

// ---- after the last frame ----

// The scripts as they stood, then the plugin unloaded if the scenario did not already.
void finishRun(Playing& p) {
    Run& run = p.run;
    if (!run.scriptsOutlivedUnload) {
        for (size_t i = 0; i < scripts().size(); ++i) {
            const Script& script = scripts()[i];
            run.scripts.push_back(ScriptSummary{script.main, p.module != nullptr && script.module == p.module,
                                                script.finished, script.withdrawn,
                                                scriptActivity(static_cast<int>(i))});
        }
    }
    if (p.module != nullptr && !run.unload.done) unloadPlugin(p.hooks, p.module, run);
    if (!run.scriptsOutlivedUnload) {
        for (size_t i = 0; i < run.scripts.size(); ++i)
            run.scripts[i].withdrawn = scripts()[i].withdrawn;
    }
    run.gameMs = gameTime();
    run.realSeconds = realNow(p.hooks) - p.realStart;
    run.notices = loadingNotices();
}

// What became of each thing, from the world's history.
void readFates(Playing& p) {
    for (const Change& change : history()) {
        ThingRun* of = thingOf(p, change.handle);
        if (of == nullptr) continue; // the player's horse, probes
        ThingRun& thing = *of;
        switch (change.kind) {
        case ChangeKind::Held:
            if (++thing.holds == 1) {
                thing.heldAt = change.gameTime;
                thing.heldDistance = change.distance;
            }
            thing.heldByScript = change.script;
            break;
        case ChangeKind::Released:
            ++thing.releases;
            thing.releasedAt = change.gameTime;
            thing.releasedDistance = change.distance;
            thing.releasedBy = change.native;
            thing.releasedByScript = change.script;
            break;
        case ChangeKind::Cleared:
            thing.cleared = true;
            thing.clearedAt = change.gameTime;
            thing.clearedDistance = change.distance;
            break;
        }
    }
    for (const Entity& entity : world().entities) {
        ThingRun* thing = thingOf(p, entity.handle);
        if (thing == nullptr || thing->inWorldAtEnd) continue; // the first of one handle counts
        thing->inWorldAtEnd = true;
        thing->heldAtEnd = entity.held;
    }
}

HorseStory readPlayersHorse() {
    HorseStory story;
    for (const Change& change : history()) {
        if (change.handle != playersHorseHandle) continue;
        if (change.kind == ChangeKind::Held) ++story.holds;
        if (change.kind == ChangeKind::Released && ++story.releases == 1)
            story.firstReleaseAt = change.gameTime;
    }
    const Entity* horse = findEntity(playersHorseHandle);
    story.inWorldAtEnd = horse != nullptr;
    story.heldAtEnd = horse != nullptr && horse->held;
    return story;
}

} // namespace

Run play(const Scenario& scenario, const PlayOptions& options, const Hooks& hooks) {
    const HandleBlocks blocks = handleBlocks(scenario);
    setUpWorld(scenario, blocks);
    Run run;
    run.plugin = options.plugin;
    run.paced = options.paced && options.plugin;
    run.things.resize(scenario.placements.size());
    run.windows.resize(scenario.windows.size());
    for (size_t i = 0; i < scenario.placements.size(); ++i)
        run.things[i].inTown = inTown(placeOf(scenario.placements[i]));

    Playing p{scenario, options, hooks, run, blocks};
    p.order.resize(scenario.placements.size());
    for (size_t i = 0; i < p.order.size(); ++i)
        p.order[i] = i;
    std::stable_sort(p.order.begin(), p.order.end(), [&](size_t a, size_t b) {
        return scenario.placements[a].appearAt < scenario.placements[b].appearAt;
    });
    p.endMs = llround(scenario.duration * 1000);
    double mapAt = options.mapAt >= 0 ? options.mapAt : scenario.mapAt;
    p.mapMs = mapAt >= 0 && mapAt < scenario.duration ? llround(mapAt * 1000) : p.endMs;

    if (options.plugin) {
        p.module = hooks.loadPlugin != nullptr ? hooks.loadPlugin(hooks.context) : nullptr;
        if (p.module == nullptr) {
            run.loaded = false;
            return run;
        }
        run.viewed = hooks.pluginView != nullptr && hooks.pluginView(hooks.context, &run.settings);
    }
    p.realStart = realNow(hooks);
    takeSample(p, 0); // the world as it stands before the first frame
    p.nextSampleMs = sampleMilliseconds;
    while (gameTime() < p.endMs)
        if (!playFrame(p)) break;
    for (; p.nextSampleMs <= p.endMs; p.nextSampleMs += sampleMilliseconds) // a zero-length tail
        takeSample(p, p.nextSampleMs);
    if (!p.snapshotTaken) takeSnapshot(p, static_cast<double>(p.endMs) / 1000.0);

    finishRun(p);
    readFates(p);
    readAddProbes(p);
    run.playersHorse = readPlayersHorse();
    return run;
}

} // namespace player
