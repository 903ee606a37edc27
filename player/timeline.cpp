// The timeline: a row every tenth of a second of game time, the map's moment, and the progress
// of the play.
#include "playing.h"

namespace player {

using namespace sim;

namespace {

// Without a pluginView hook the view keeps its initial values, so rows and snapshots can be filled
// either way.
PluginView viewOf(Playing& p) {
    PluginView view;
    if (p.hooks.pluginView != nullptr) p.hooks.pluginView(p.hooks.context, &view);
    return view;
}

void snapshotAt(Playing& p, double t, Snapshot* snapshot) {
    PluginView view = viewOf(p);
    snapshot->time = t;
    snapshot->playerX = world().playerPosition.x;
    snapshot->playerY = world().playerPosition.y;
    snapshot->townRange = view.townRange;
    snapshot->wildernessRange = view.wildernessRange;
    snapshot->things = p.run.things;
}

} // namespace

// atMs is the time the row was due, but the world and the plugin are read as they stand now. Rows
// caught up in one call therefore differ in time and frame rate, not in positions or held counts.
void takeSample(Playing& p, int64_t atMs) {
    const World& w = world();
    Sample row{};
    double t = static_cast<double>(atMs) / 1000.0;
    row.time = t;
    row.fps = frameRateAt(p.scenario, t);
    row.fpsCounted = p.lastCount;
    PluginView view = viewOf(p);
    row.healthy = view.healthy;
    row.worldReady = view.worldReady;
    row.loading = w.loading != 0;
    row.guard = w.guard != 0;
    row.townRange = view.townRange;
    row.wildernessRange = view.wildernessRange;
    for (const Entity& e : w.entities) {
        if (!e.held || thingOf(p, e.handle) == nullptr) continue;
        // Thing handles run in the order of the placements: with a block starting at 100, handle
        // 105 is placement 5. The thingOf check above keeps other entities out of this
        // subtraction.
        int category =
            sim::categoryOf(p.scenario.placements[static_cast<size_t>(e.handle - p.blocks.things)].kind);
        if (category < categoryCount) ++row.held[category];
    }
    row.playerX = w.playerPosition.x;
    row.playerY = w.playerPosition.y;
    p.run.samples.push_back(row);
    if (p.options.sample) p.options.sample(row);
    if (p.options.moment) {
        Snapshot moment;
        snapshotAt(p, t, &moment);
        p.options.moment(moment);
    }
}

// Setting the flag keeps noteTimeline from replacing the map's snapshot on a later call.
void takeSnapshot(Playing& p, double t) {
    snapshotAt(p, t, &p.run.snapshot);
    p.snapshotTaken = true;
}

void noteTimeline(Playing& p) {
    int64_t after = gameTime();
    // Catches up on every row due since the last call, up to and including endMs. At 100 ms a row,
    // a next row of 300 and a clock at 520 give rows 300, 400 and 500, and leave 600 as the next.
    for (; p.nextSampleMs <= after && p.nextSampleMs <= p.endMs; p.nextSampleMs += sampleMilliseconds)
        takeSample(p, p.nextSampleMs);
    if (!p.snapshotTaken && p.mapMs < p.endMs && after >= p.mapMs)
        takeSnapshot(p, static_cast<double>(p.mapMs) / 1000.0);
    // Whole percents, so the callback runs only when the number changes: 31500 of 60000 ms is 52,
    // passed on as 0.52. A play of no length counts as done.
    int done = p.endMs > 0 ? static_cast<int>(100 * after / p.endMs) : 100;
    if (p.options.progress && done != p.lastProgress) {
        p.lastProgress = done;
        p.options.progress(done >= 100 ? 1.0 : done / 100.0);
    }
}

} // namespace player
