// Playing a scene: the world set up from it, then frame by frame the things streamed in, the
// probes laid and read, the frame run and what it did noted; at the end, what became of each
// thing, read back from the world's history alone.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene_parts.h"

namespace scenes {

using namespace sim;

namespace {

// Plays one scene up to twice, without the plugin for comparison and then with it, and hands each
// Run to the reports. A play builds a fresh simulated world, loads the plugin if asked, steps
// frames until the scene's duration is reached or a failed unload stops it, then unloads and turns
// the history into results. The frame steps share one Playing, which borrows the scene, the hooks
// and the Run being filled. The world, its history, the scripts and the output lines are global to
// the simulator, so setting up must come first and results must be copied into the Run before
// another play resets them.
constexpr EntityHandle wildRangeProbeOffset = 100000; // the wilderness ladder's handles
const char probeModel[] = "w_pistol_volcanic01";

// What a play keeps between frames besides the run.
struct Playing {
    const Scene& scene;
    const SceneHooks& hooks;
    Run& run;
    ModuleHandle module = nullptr;
    double realStart = 0;
    size_t outputSeen = 0;
    size_t historySeen = 0;
    // Index of the next entry of probesAt. At most one is taken per frame, in list order, so the
    // times must ascend; two due at once are served by successive frames.
    size_t probeIndex = 0;
    // At 60 fps the exact ends are 16.67, 33.33 and 50 ms, so the whole-millisecond frames last
    // 17, 16 and 17.
    double frameStart = 0; // exact, in ms; the game clock takes it in whole milliseconds
    EntityHandle firstHorseAdd = firstAddProbe;
};

double realNow(const SceneHooks& hooks) {
    return hooks.realSeconds != nullptr ? hooks.realSeconds(hooks.context) : 0.0;
}

void say(const SceneHooks& hooks, const char* text) {
    if (hooks.live != nullptr) hooks.live(hooks.context, text);
}

// The last entry already reached wins, so frameRates must be sorted by fromMs. Before the first
// entry the rate is 60. A rate must be above zero, because frameLength divides by it.
double frameRateAt(const Scene& scene, int32_t gameTime) {
    double fps = 60;
    for (const FrameRate& rate : scene.frameRates)
        if (gameTime >= rate.fromMs) fps = rate.fps;
    return fps;
}

// The direction has length 1, so the result lies exactly that many units from the start, at the
// same height.
Vector3 along(Vector3 from, const Ladder& ladder, int distance) {
    return Vector3{from.x + ladder.dx * static_cast<float>(distance),
                   from.y + ladder.dy * static_cast<float>(distance), from.z};
}

// The totals are running ones; playFrame takes one before and one after a frame and uses the
// difference.
int enumerationsOf(int kindIndex) { // every script's, of one Kind; -1: of every Kind
    int total = 0;
    for (size_t i = 0; i < scripts().size(); ++i) {
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        for (int k = 0; k < 4; ++k)
            if (kindIndex < 0 || k == kindIndex) total += activity.enumerations[k];
    }
    return total;
}

// ---- before the first frame ----

// A fresh world from the scene: towns, cleanup, walk, phases, the player's horse and the add-range
// probes. Returns the handle of the first horse probe.
EntityHandle setUpWorld(const Scene& scene) {
    reset();
    setRecording(false); // thousands of calls a frame; the world's history says what matters
    World& w = world();
    w.towns = scene.towns;
    w.cleanupDistance = scene.cleanupDistance;
    w.cleanupMs = scene.cleanupMs;
    // Must be on before anything happens: noteFirstHold, readFates and readAddProbes all work from
    // the history.
    w.keepHistory = true;
    w.path = scene.path;
    w.playerSpeed = scene.speed;
    w.phases = scene.phases;
    w.playerPosition = scene.start;

    if (scene.playersHorse)
        addThing(ThingKind::PlayersHorse, playersHorseHandle, scene.start).held =
            scene.playersHorseHeldAtStart;
    const Ladder& pickups = scene.pickupAddLadder;
    for (int d = pickups.from; d <= pickups.to; ++d)
        addThing(ThingKind::Weapon, firstAddProbe + (d - pickups.from), along(scene.start, pickups, d),
                 probeModel);
    // Horses take the handles right after the pickups: a ladder of 1 to 40 uses 200000 to 200039,
    // so horses start at 200040. The max keeps a ladder whose end lies far below its start from
    // pulling this under firstAddProbe.
    EntityHandle firstHorseAdd = firstAddProbe + std::max(pickups.to - pickups.from + 1, 0);
    const Ladder& horses = scene.horseAddLadder;
    for (int d = horses.from; d <= horses.to; ++d)
        addThing(ThingKind::Horse, firstHorseAdd + (d - horses.from), along(scene.start, horses, d));
    return firstHorseAdd;
}

// ---- the steps of a frame ----

// The game streams in what lies near the player.
void streamIn(Playing& p, int32_t t) {
    for (size_t i = 0; i < p.scene.things.size(); ++i) {
        ThingRun& thing = p.run.things[i];
        // Set once and never taken back, so a thing the world has since cleared is not streamed in
        // a second time.
        if (thing.appeared) continue;
        const Placement& placed = p.scene.things[i];
        Vector3 at{placed.x, placed.y, 0};
        if (p.scene.streamIn > 0 && distance(at, world().playerPosition) > p.scene.streamIn) continue;
        // The handle encodes the index in scene.things; noteDistances and readFates rely on this
        // to find the matching ThingRun.
        addThing(placed.kind, firstThing + static_cast<EntityHandle>(i), at, placed.model);
        thing.appeared = true;
        thing.appearedAt = t;
    }
}

// Held pickups at every whole distance along both ladders, from where the player stands.
void layRangeProbes(const Scene& scene) {
    for (const Ladder* ladder : {&scene.townLadder, &scene.wildLadder}) {
        // The ladder's address tells which one it is. Town probes start at 300000 and wilderness
        // probes at 400000, so each ladder must stay shorter than the offset.
        EntityHandle first = firstRangeProbe + (ladder == &scene.wildLadder ? wildRangeProbeOffset : 0);
        for (int d = ladder->from; d <= ladder->to; ++d)
            addThing(ThingKind::Weapon, first + (d - ladder->from), along(world().playerPosition, *ladder, d),
                     probeModel)
                .held = true;
    }
}

// The farthest whole distance at which the ladder's probes were kept (held), and whether exactly
// the nearer ones were.
void readLadder(const Ladder& ladder, EntityHandle first, int* range, bool* monotone) {
    // Both start just outside the ladder, so the extremes need no special case. On a ladder of 1
    // to 50 with 1 to 30 kept, farthest is 30 and nearest released 31: monotone. If 12 was
    // released too, the nearest is 12 and the range is not monotone. With none kept the range
    // reads 0.
    int farthestKept = ladder.from - 1;
    int nearestReleased = ladder.to + 1;
    for (int d = ladder.from; d <= ladder.to; ++d) {
        const Entity* probe = findEntity(first + (d - ladder.from));
        // A probe that has vanished from the world counts as released.
        bool kept = probe != nullptr && probe->held;
        if (kept) farthestKept = std::max(farthestKept, d);
        if (!kept) nearestReleased = std::min(nearestReleased, d);
    }
    *range = farthestKept;
    *monotone = farthestKept < nearestReleased;
}

// What the probes laid before the frame read now; then they go.
ProbeResult readRangeProbes(const Scene& scene, int32_t t, bool observed) {
    ProbeResult probe;
    probe.atMs = t;
    probe.observed = observed;
    readLadder(scene.townLadder, firstRangeProbe, &probe.town, &probe.townMonotone);
    readLadder(scene.wildLadder, firstRangeProbe + wildRangeProbeOffset, &probe.wild, &probe.wildMonotone);
    // Erasing moves the remaining entities, so no Entity pointer may be kept across this call.
    // Removing the probes also frees their handles for the next round.
    std::vector<Entity>& entities = world().entities;
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [](const Entity& e) {
                                      return e.handle >= firstRangeProbe &&
                                             e.handle < firstRangeProbe + 2 * wildRangeProbeOffset;
                                  }),
                   entities.end());
    return probe;
}

// How near each thing came, and how far it got while held, as the frame begins.
void noteDistances(Playing& p) {
    for (size_t i = 0; i < p.scene.things.size(); ++i) {
        if (!p.run.things[i].appeared) continue;
        const Entity* entity = findEntity(firstThing + static_cast<EntityHandle>(i));
        // A thing cleared from the world keeps the distances noted up to then.
        if (entity == nullptr) continue;
        float d = distance(entity->position, world().playerPosition);
        p.run.things[i].minDistance = std::min(p.run.things[i].minDistance, d);
        if (entity->held) p.run.things[i].maxHeldDistance = std::max(p.run.things[i].maxHeldDistance, d);
    }
}

// The frame's length from the scene's frame rate, in whole milliseconds that add up exactly.
int32_t frameLength(Playing& p, int32_t t, double* frameEnd) {
    *frameEnd = p.frameStart + 1000.0 / frameRateAt(p.scene, t);
    // The exact end is rounded, not the length, so rounding errors never build up.
    int32_t frameMs = static_cast<int32_t>(llround(*frameEnd)) - t;
    // Above 1000 fps a frame can round to nothing; the clock would stand still and playOnce would
    // never finish. The exact end moves along, so the forced millisecond is not paid back later.
    // At 4000 fps from 0, the end 0.25 becomes 1.
    if (frameMs < 1) {
        frameMs = 1;
        *frameEnd = t + 1;
    }
    return frameMs;
}

void countWindows(Playing& p, int32_t t, int32_t frameMs, int enumerated) {
    for (size_t i = 0; i < p.scene.windows.size(); ++i) {
        // This frame's length stands in for the previous one's. For a window from 1000 to 2000 and
        // 16 ms frames, a frame at 1010 is left out, since 994 is before the window, and one at
        // 1026 counts. A frame starting at 2000 is outside.
        const Window& window = p.scene.windows[i];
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
        // A copy, so trimming the line end leaves the simulator's own line as it was.
        std::string text = lines[p.outputSeen];
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The game time is that of the frame's start, so it is only as fine as one frame.
        p.run.output.push_back(OutputLine{realNow(p.hooks) - p.realStart, t, text});
        // A long line is cut here by snprintf; run.output keeps it whole.
        char progress[96];
        snprintf(progress, sizeof progress, "  %5.1f s  the plugin prints \"%s\"", t / 1000.0, text.c_str());
        say(p.hooks, progress);
    }
}

void noteFirstHold(Playing& p, int32_t t) {
    const std::vector<Change>& changes = history();
    // The cursor moves on even after the first hold is found, so each change is looked at once.
    // Handles are not filtered: a hold on a probe or the player's horse counts as well.
    for (; p.historySeen < changes.size(); ++p.historySeen) {
        const Change& change = changes[p.historySeen];
        if (change.kind == ChangeKind::Held && change.script >= 0 && p.run.firstHoldAt < 0)
            p.run.firstHoldAt = t;
    }
}

void unloadPlugin(const SceneHooks& hooks, ModuleHandle module, Run& run) {
    UnloadResult& u = run.unload;
    u.done = true;
    u.atMs = gameTime();
    // Counted before the unload, to catch what the scripts were doing when it came. waitingLong is
    // a part of waiting, not an addition to it.
    for (size_t i = 0; i < scripts().size(); ++i) {
        if (scripts()[i].module != module) continue;
        ++u.scripts;
        ScriptActivity activity = scriptActivity(static_cast<int>(i));
        if (activity.waiting && !scripts()[i].finished) {
            ++u.waiting;
            if (activity.waitingFor >= 10000) ++u.waitingLong;
        }
    }
    // The counter runs over the whole play, so only the difference belongs to this unload.
    int before = unregisterCalls();
    u.moduleGone = hooks.unloadPlugin != nullptr && hooks.unloadPlugin(hooks.context, module);
    u.unregisterCalls = unregisterCalls() - before;
    // Read after the unload, over the same scripts as u.scripts. With 3 scripts and 2 withdrawn,
    // one outlived its module; a module with no scripts passes.
    for (const Script& script : scripts())
        if (script.module == module && script.withdrawn) ++u.withdrawn;
    // A script of a module that is gone must never run again: its code is no longer there.
    run.scriptsOutlivedUnload = u.withdrawn < u.scripts;
}

// One frame of the scene; false when the play must stop (the plugin's scripts outlived its unload).
bool playFrame(Playing& p) {
    const Scene& scene = p.scene;
    Run& run = p.run;
    const int32_t t = gameTime();
    // At or after the set time, because frames need not start exactly on it. The done flag keeps
    // it to one unload.
    if (p.module != nullptr && !run.unload.done && scene.unloadAtMs >= 0 && t >= scene.unloadAtMs) {
        unloadPlugin(p.hooks, p.module, run);
        if (run.scriptsOutlivedUnload) return false;
    }
    // Taken after the unload, so the frame that unloads the plugin already counts as one without
    // it.
    bool pluginLive = p.module != nullptr && !run.unload.done;

    streamIn(p, t);
    bool probing = p.probeIndex < scene.probesAt.size() && t >= scene.probesAt[p.probeIndex];
    const int pickupKind = static_cast<int>(Kind::Pickup);
    int weaponSweepsBefore = 0;
    if (probing) {
        layRangeProbes(scene);
        // Taken before the frame runs, to tell afterwards whether anything enumerated pickups
        // while the probes lay there.
        weaponSweepsBefore = enumerationsOf(pickupKind);
    }
    // After streamIn, so new things are measured at once, and before runFrame, so positions and
    // holds are those the frame begins with.
    noteDistances(p);

    double frameEnd;
    int32_t frameMs = frameLength(p, t, &frameEnd);
    setFrameMilliseconds(frameMs);
    if (p.hooks.beforeFrame != nullptr) p.hooks.beforeFrame(p.hooks.context, t);
    if (run.paced && pluginLive && p.hooks.sleepSeconds != nullptr) {
        // Measured from the start of the play, not from the last frame, so a late frame is caught
        // up by the next ones sleeping less. At game time 2000 ms with 1.9 s gone, it sleeps 0.1
        // s; when behind, not at all.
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
    if (probing) {
        // Without a pickup enumeration in this frame, kept probes would only show that nobody
        // looked at them.
        bool observed = pluginLive && enumerationsOf(pickupKind) > weaponSweepsBefore;
        run.probes.push_back(readRangeProbes(scene, t, observed));
        ++p.probeIndex;
    }
    // Only now, since frameLength had to start from the old value.
    p.frameStart = frameEnd;
    return true;
}

// ---- after the last frame ----

// The scripts as they stood, then the plugin unloaded if the scene did not already.
void finishRun(Playing& p) {
    Run& run = p.run;
    if (!run.scriptsOutlivedUnload) {
        // Taken before the final unload, so finished and activity show the scripts as the play
        // left them. After an unload that scripts outlived, the list stays empty.
        for (size_t i = 0; i < scripts().size(); ++i) {
            const Script& script = scripts()[i];
            run.scripts.push_back(ScriptSummary{script.main, p.module != nullptr && script.module == p.module,
                                                script.finished, script.withdrawn,
                                                scriptActivity(static_cast<int>(i))});
        }
    }
    if (p.module != nullptr && !run.unload.done) unloadPlugin(p.hooks, p.module, run);
    if (!run.scriptsOutlivedUnload) {
        // Only withdrawn is refreshed after the unload. The summaries match scripts() by index, so
        // that list must not shrink or be reordered in between.
        for (size_t i = 0; i < run.scripts.size(); ++i)
            run.scripts[i].withdrawn = scripts()[i].withdrawn;
    }
    run.gameMs = gameTime();
    run.realSeconds = realNow(p.hooks) - p.realStart;
    run.notices = loadingNotices();
}

// What became of each thing, from the world's history.
void readFates(const Scene& scene, Run& run) {
    for (const Change& change : history()) {
        // Things own the handles from 100 up to 199999, and this check keeps the index below in
        // range.
        if (change.handle < firstThing || change.handle >= firstAddProbe)
            continue; // the player's horse, probes
        ThingRun& thing = run.things[static_cast<size_t>(change.handle - firstThing)];
        switch (change.kind) {
        case ChangeKind::Held:
            // The first hold is kept but the last release wins: held at 1000, released at 5000,
            // held at 6000 and released at 9000 gives heldAt 1000 and releasedAt 9000.
            if (++thing.holds == 1) {
                thing.heldAt = change.gameTime;
                thing.heldDistance = change.distance;
            }
            break;
        case ChangeKind::Released:
            ++thing.releases;
            thing.releasedAt = change.gameTime;
            thing.releasedDistance = change.distance;
            thing.releasedBy = change.native;
            break;
        case ChangeKind::Cleared:
            thing.cleared = true;
            thing.clearedAt = change.gameTime;
            thing.clearedDistance = change.distance;
            break;
        }
    }
    // Asked of the world itself, as it stands after the unload. A thing that never streamed in is
    // not found and reads false for both.
    for (size_t i = 0; i < scene.things.size(); ++i) {
        const Entity* entity = findEntity(firstThing + static_cast<EntityHandle>(i));
        run.things[i].inWorldAtEnd = entity != nullptr;
        run.things[i].heldAtEnd = entity != nullptr && entity->held;
    }
}

// The add-range probes: which of them were ever held.
void readAddProbes(const Ladder& ladder, EntityHandle first, AddProbeResult& result) {
    // An empty ladder leaves the result at its defaults; a negative length would turn into a huge
    // vector size below.
    if (ladder.to < ladder.from) return;
    std::vector<bool> held(static_cast<size_t>(ladder.to - ladder.from + 1), false);
    // The history is used because a probe held once may since have been released or cleared.
    for (const Change& change : history()) {
        if (change.kind != ChangeKind::Held || change.handle < first ||
            change.handle > first + (ladder.to - ladder.from))
            continue;
        held[static_cast<size_t>(change.handle - first)] = true;
    }
    int farthest = ladder.from - 1, nearestNot = ladder.to + 1;
    // On a ladder of 1 to 5 with 1, 2 and 4 held, range is 4, held is 3, and the gap at 3 makes it
    // not monotone.
    for (int d = ladder.from; d <= ladder.to; ++d) {
        if (held[static_cast<size_t>(d - ladder.from)]) {
            farthest = d;
            ++result.held;
        } else {
            nearestNot = std::min(nearestNot, d);
        }
    }
    result.range = farthest;
    result.monotone = farthest < nearestNot;
}

} // namespace

Run playOnce(const Scene& scene, bool withPlugin, bool paced, const SceneHooks& hooks, bool* loaded) {
    EntityHandle firstHorseAdd = setUpWorld(scene);
    Run run;
    run.plugin = withPlugin;
    // A play without the plugin is never slowed to real time.
    run.paced = paced && withPlugin;
    // The frame steps index these by position in the scene, so they must have their full size
    // before the first frame.
    run.things.resize(scene.things.size());
    run.windows.resize(scene.windows.size());
    for (size_t i = 0; i < scene.things.size(); ++i)
        run.things[i].inTown = inTown(Vector3{scene.things[i].x, scene.things[i].y, 0});

    Playing p{scene, hooks, run};
    p.firstHorseAdd = firstHorseAdd;
    *loaded = true;
    if (withPlugin) {
        // A missing hook counts as a failed load. The caller must check *loaded, as the Run
        // returned then describes no frames.
        p.module = hooks.loadPlugin != nullptr ? hooks.loadPlugin(hooks.context) : nullptr;
        if (p.module == nullptr) {
            *loaded = false;
            return run;
        }
    }
    // Read after loading, so the time the load took does not count towards pacing or realSeconds.
    p.realStart = realNow(hooks);
    while (gameTime() < scene.durationMs)
        if (!playFrame(p)) break;

    // First, because the unload inside it may still change the world, and the fates should include
    // that.
    finishRun(p);
    readFates(scene, run);
    readAddProbes(scene.pickupAddLadder, firstAddProbe, run.pickupAdd);
    readAddProbes(scene.horseAddLadder, p.firstHorseAdd, run.horseAdd);
    return run;
}

int playScene(const SceneOptions& options, const SceneHooks& hooks, FILE* out) {
    Scene scene;
    if (!findScene(options.scene, &scene)) {
        fprintf(stderr, "no scene \"%s\"; the scenes are:\n", options.scene);
        listScenes(stderr);
        return 2;
    }
    bool loaded = true;

    Run baseline;
    // With the plugin off, the baseline is the only play and is itself what gets reported.
    bool haveBaseline = options.compare || !options.plugin;
    if (haveBaseline) {
        baseline = playOnce(scene, false, false, hooks, &loaded);
        // Printed before the second play resets the world.
        if (options.machine) machineReport(scene, baseline, out);
        if (!options.plugin) {
            if (!options.machine) humanReport(scene, options, nullptr, baseline, out);
            return 0;
        }
    }
    if (!options.machine) {
        char line[160];
        snprintf(line, sizeof line, "Playing \"%s\" with the plugin%s (%.1f s of game time)...", scene.name,
                 options.paced ? ", in real time" : "", scene.durationMs / 1000.0);
        say(hooks, line);
    }
    Run run = playOnce(scene, true, options.paced, hooks, &loaded);
    if (!loaded) {
        fprintf(stderr, "the plugin did not load\n");
        return 2;
    }
    if (options.machine) {
        machineReport(scene, run, out);
        fprintf(out, "end status=%s\n", run.scriptsOutlivedUnload ? "scripts-outlived-unload" : "ok");
    } else {
        humanReport(scene, options, haveBaseline ? &baseline : nullptr, run, out);
    }
    // Checked after the report is out, so a failed unload still leaves a full account of the run.
    if (run.scriptsOutlivedUnload) {
        fprintf(stderr,
                "stand-in host: %d of the plugin's %d scripts were still registered after it unloaded\n",
                run.unload.scripts - run.unload.withdrawn, run.unload.scripts);
        return 3;
    }
    return 0;
}

} // namespace scenes
