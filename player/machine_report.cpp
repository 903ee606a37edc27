// The machine report: one key=value line per script, thing, line and probe, for the tests.
#include <iterator>
#include <string>

#include "host/natives.h"
#include "player.h"

namespace player {

using namespace sim;

namespace {

// Names the pools the script enumerated at least once: counts of 3, 0, 1, 0 give
// "objects,pickups". The word "none" is also what machineReport() tests for, so the two must
// change together.
std::string enumerationList(const ScriptActivity& a) {
    static const char* const names[] = {"objects", "peds", "pickups", "vehicles"}; // in Pool's order
    // Catches a pool added or removed without its name, but not a change in the order of the
    // pools.
    static_assert(std::size(names) == poolCount);
    std::string list;
    for (int k = 0; k < poolCount; ++k) {
        if (a.enumerations[k] == 0) continue;
        if (!list.empty()) list += ",";
        list += names[k];
    }
    return list.empty() ? "none" : list;
}

// The natives that tell the six scripts apart, called or not.
const uint64_t telling[] = {native::corpseTest,   native::pedKindQuery, native::excludedModelEntityQuery,
                            native::vehicleQuery, native::loadingTest,  native::gameTimer};

// Takes only a script index and no Run, so the answer comes from the simulator's present state.
// The report must therefore be written before another play(), which begins by resetting the world.
std::string callList(int script) {
    std::string list;
    for (uint64_t hash : telling) {
        if (!scriptCalled(script, hash)) continue;
        if (!list.empty()) list += ",";
        list += nativeName(hash);
    }
    return list.empty() ? "none" : list;
}

const char* zoneOf(const ThingRun& run) {
    return run.inTown ? "town" : "wild";
}

} // namespace

// Values are raw, with "-", "none" or -1 standing in where a field has nothing to show, so that
// its key still has a value. Needs the things and windows of run to match the scenario's by index.
void machineReport(const Scenario& scenario, const Run& run, FILE* out) {
    // Repeated on each line, so the lines of a baseline and of a plugin run can share one stream
    // and still be told apart.
    const char* r = run.plugin ? "plugin" : "baseline";
    // The step is the farthest the player moved in a single frame. The times are cast because %d
    // needs an int; firstHoldMs is negative when no script held anything.
    fprintf(
        out,
        "run run=%s scene=%s plugin=%d paced=%d frames=%d gameMs=%d realMs=%.0f step=%.3f firstHoldMs=%d\n",
        r, scenario.name.c_str(), run.plugin, run.paced, run.frames, static_cast<int>(run.gameMs),
        run.realSeconds * 1000, run.step, static_cast<int>(run.firstHoldAt));
    // The index is also the simulator's own script index, since finishRun() copies the scripts in
    // order, and callList() depends on that. The list is empty when the plugin's scripts outlived
    // an unload during the scenario.
    for (size_t i = 0; i < run.scripts.size(); ++i) {
        const ScriptSummary& s = run.scripts[i];
        // The withdrawn flag is read again after the final unload, while finished and the activity
        // are as they stood before it. The first enumeration time is used only if the script
        // enumerated something.
        fprintf(out,
                "script run=%s index=%zu main=%d module=%s enumerates=%s calls=%s finished=%d withdrawn=%d "
                "waits=%d natives=%lld firstEnumerationMs=%d\n",
                r, i, s.main, s.ofPlugin ? "plugin" : "other", enumerationList(s.activity).c_str(),
                callList(static_cast<int>(i)).c_str(), s.finished, s.withdrawn, s.activity.waits,
                static_cast<long long>(s.activity.nativeCalls),
                enumerationList(s.activity) == "none" ? -1 : static_cast<int>(s.activity.firstEnumerationAt));
    }
    // Placements that never appeared get a line too, with appeared=0, unlike in the human report's
    // table.
    for (size_t i = 0; i < scenario.placements.size(); ++i) {
        const Placement& placed = scenario.placements[i];
        const ThingRun& t = run.things[i];
        // After several holds and releases, heldMs and heldDist belong to the first hold, but
        // heldByScript to the last; the released fields describe the last release. An infinite
        // minimum distance, left when the thing was never measured, is printed as -1.
        fprintf(out,
                "thing run=%s id=%d kind=%s place=%s zone=%s x=%g y=%g appeared=%d appearedMs=%d "
                "minDist=%.2f maxHeldDist=%.2f "
                "holds=%d heldMs=%d heldDist=%.2f releases=%d releasedMs=%d releasedDist=%.2f releasedBy=%s "
                "cleared=%d clearedMs=%d clearedDist=%.2f heldAtEnd=%d inWorldAtEnd=%d heldByScript=%d "
                "releasedByScript=%d\n",
                r, firstThing + static_cast<int>(i), thingKey(placed.kind),
                placed.place.empty() ? "-" : placed.place.c_str(), zoneOf(t), placed.x, placed.y, t.appeared,
                static_cast<int>(t.appearedAt), isinf(t.minDistance) ? -1.0f : t.minDistance,
                t.maxHeldDistance, t.holds, static_cast<int>(t.heldAt), t.heldDistance, t.releases,
                static_cast<int>(t.releasedAt), t.releasedDistance,
                t.releasedBy != 0 ? nativeName(t.releasedBy).c_str() : "none", t.cleared,
                static_cast<int>(t.clearedAt), t.clearedDistance, t.heldAtEnd, t.inWorldAtEnd, t.heldByScript,
                t.releasedByScript);
    }
    if (scenario.playersHorse) {
        const HorseStory& h = run.playersHorse;
        fprintf(out,
                "playershorse run=%s heldAtStart=%d holds=%d releases=%d firstReleaseMs=%d heldAtEnd=%d\n", r,
                scenario.playersHorseHeld, h.holds, h.releases, static_cast<int>(h.firstReleaseAt),
                h.heldAtEnd);
    }
    // The text comes last because it may contain spaces: whatever follows "text=" to the end of
    // the line belongs to it.
    for (const OutputLine& line : run.output)
        fprintf(out, "output run=%s real=%.3f gameMs=%d text=%s\n", r, line.realSeconds,
                static_cast<int>(line.gameTime), line.text.c_str());
    for (const Notice& notice : run.notices)
        fprintf(out, "notice run=%s gameMs=%d text=%s\n", r, static_cast<int>(notice.gameTime),
                notice.text.c_str());
    // The ladder's ends go along with the ranges because a range at or outside them is only a
    // bound, which the human report puts in words and this one does not.
    for (const ProbeResult& p : run.probes)
        fprintf(out,
                "probe run=%s atMs=%d observed=%d town=%d townMonotone=%d wild=%d wildMonotone=%d "
                "townFrom=%d townTo=%d wildFrom=%d wildTo=%d\n",
                r, static_cast<int>(p.atMs), p.observed, p.town, p.townMonotone, p.wild, p.wildMonotone,
                scenario.townLadder.from, scenario.townLadder.to, scenario.wildLadder.from,
                scenario.wildLadder.to);
    if (!scenario.weaponAddLadder.empty())
        fprintf(out, "addprobe run=%s kind=weapon range=%d monotone=%d held=%d from=%d to=%d\n", r,
                run.weaponAdd.range, run.weaponAdd.monotone, run.weaponAdd.held,
                scenario.weaponAddLadder.from, scenario.weaponAddLadder.to);
    if (!scenario.horseAddLadder.empty())
        fprintf(out, "addprobe run=%s kind=horse range=%d monotone=%d held=%d from=%d to=%d\n", r,
                run.horseAdd.range, run.horseAdd.monotone, run.horseAdd.held, scenario.horseAddLadder.from,
                scenario.horseAddLadder.to);
    for (size_t i = 0; i < scenario.windows.size(); ++i)
        fprintf(out, "window run=%s name=%s fromMs=%d toMs=%d frames=%d enumerations=%d\n", r,
                scenario.windows[i].name.c_str(), static_cast<int>(scenario.windows[i].fromMs),
                static_cast<int>(scenario.windows[i].toMs), run.windows[i].frames,
                run.windows[i].enumerations);
    // The key waiting10000 is fixed text; its count is of waits of at least pauseMilliseconds, so
    // a change to that constant does not rename the key. A baseline has no module to unload and so
    // no such line.
    if (run.unload.done)
        fprintf(out,
                "unload run=%s atMs=%d scripts=%d withdrawn=%d waiting=%d waiting10000=%d unregisterCalls=%d "
                "moduleGone=%d framesAfter=%d\n",
                r, static_cast<int>(run.unload.atMs), run.unload.scripts, run.unload.withdrawn,
                run.unload.waiting, run.unload.waitingLong, run.unload.unregisterCalls, run.unload.moduleGone,
                run.unload.framesAfter);
}

} // namespace player
