// The human report: the scenario in words, a table of what became of each kind of thing, with and
// without the plugin, and what the probes read back.
#include <algorithm>
#include <string>

#include "core/shared_state.h"
#include "player.h"

namespace player {

using namespace sim;

namespace {

// A running lowest and highest value with a count. The count, not the bounds, tells whether
// anything was added.
struct Span {
    // Starting at opposite infinities makes the first add() set both ends, whatever the value.
    float low = INFINITY, high = -INFINITY;
    int count = 0;
    void add(float value) {
        low = std::min(low, value);
        high = std::max(high, value);
        ++count;
    }
    // Whole units, rounded up: a release at 300.4 is one beyond 300.
    std::string text() const {
        // Must come before the casts below, because converting an infinity to long is undefined.
        if (count == 0) return "-";
        char buffer[32];
        // Each end is rounded before the two are compared, so values that differ only within a
        // unit print as one number: 300.2 and 300.9 give "301", while 300.4 and 312 give
        // "301-312".
        long a = static_cast<long>(ceilf(low)), b = static_cast<long>(ceilf(high));
        if (a == b) {
            snprintf(buffer, sizeof buffer, "%ld", a);
        } else {
            snprintf(buffer, sizeof buffer, "%ld-%ld", a, b);
        }
        return buffer;
    }
};

// Counts things, not events: a thing held three times adds one to held. The counts overlap, since
// one thing can be held, then released, then cleared.
struct KindTally {
    int placed = 0, held = 0, released = 0, cleared = 0, left = 0;
    Span releasedAt[3]; // town, wilderness, sign rule
    Span clearedAt;
};

// Relies on run.things having one entry per placement in the same order, as play() sizes it.
// Things that never appeared are skipped, so placed can be lower than the number of placements of
// the kind.
KindTally tally(const Scenario& scenario, const Run& run, ThingKind kind) {
    KindTally t;
    for (size_t i = 0; i < scenario.placements.size(); ++i) {
        if (scenario.placements[i].kind != kind || !run.things[i].appeared) continue;
        const ThingRun& thing = run.things[i];
        ++t.placed;
        if (thing.holds > 0) ++t.held;
        if (thing.releases > 0) {
            ++t.released;
            // A landmark falls under the sign rule wherever it stands. For other kinds the zone is
            // that of the placement, which play() worked out before the first frame.
            int rule = kind == ThingKind::Landmark ? 2 : thing.inTown ? 0 : 1;
            // A thing released more than once adds one distance, that of its last release, because
            // readFates() overwrites releasedDistance each time.
            t.releasedAt[rule].add(thing.releasedDistance);
        }
        if (thing.cleared) {
            ++t.cleared;
            t.clearedAt.add(thing.clearedDistance);
        }
        if (thing.inWorldAtEnd) ++t.left;
    }
    return t;
}

// Joins the rules that released something, in the order of releasedAt, so the names must keep that
// order too. Releases at 300.4 in town and at 450.2 and 455 outside give "301 town, 451-455 wild";
// with no releases it gives "-".
std::string releasedText(const KindTally& t) {
    static const char* const rules[3] = {"town", "wild", "sign"};
    std::string text;
    for (int rule = 0; rule < 3; ++rule) {
        if (t.releasedAt[rule].count == 0) continue;
        if (!text.empty()) text += ", ";
        text += t.releasedAt[rule].text() + " " + rules[rule];
    }
    return text.empty() ? "-" : text;
}

void printFpsLines(const Run& run, FILE* out) {
    if (run.output.empty()) {
        fprintf(out, "  The plugin printed nothing.\n");
        return;
    }
    fprintf(out, "  What the plugin printed (seconds of game time, then the line):\n   ");
    int onLine = 0;
    for (const OutputLine& line : run.output) {
        // The row is broken before a seventh entry rather than after the sixth, so exactly six
        // lines leave no empty row behind them.
        if (onLine == 6) {
            fprintf(out, "\n   ");
            onLine = 0;
        }
        fprintf(out, " %5.1f %-9s", line.gameTime / 1000.0, line.text.c_str());
        ++onLine;
    }
    fprintf(out, "\n");
}

void printProbes(const Scenario& scenario, const Run& run, FILE* out) {
    if (run.probes.empty()) return;
    fprintf(
        out,
        "  Live deletion ranges, probed: held pickups at every whole distance, %d-%d units into a town and\n"
        "  %d-%d into the wilderness; in one pass the plugin releases those beyond its range.\n",
        scenario.townLadder.from, scenario.townLadder.to, scenario.wildLadder.from, scenario.wildLadder.to);
    for (const ProbeResult& p : run.probes) {
        // playFrame() counts a probe as observed only if the plugin was loaded and some script
        // enumerated pickups during that frame. Otherwise nothing could have been released by a
        // sweep, and the ranges are not printed.
        if (!p.observed) {
            fprintf(out, "    at %5.1f s: not observed (the weapon tracker did not sweep)\n",
                    p.atMs / 1000.0);
            continue;
        }
        // The ladder limits what a probe can tell, so a result at its top is only a lower bound.
        // With a ladder of 100 to 200, a range of 99 reads "below 100", 150 reads "150" and 200
        // reads "200 or more".
        auto show = [](int range, const Ladder& ladder, bool monotone) {
            char text[64];
            if (range < ladder.from) {
                snprintf(text, sizeof text, "below %d", ladder.from);
            } else if (range >= ladder.to) {
                snprintf(text, sizeof text, "%d or more", ladder.to);
            } else {
                snprintf(text, sizeof text, "%d", range);
            }
            std::string s = text;
            if (!monotone) s += " (not a clean cut)";
            return s;
        };
        // The strings from show() are temporaries that live until this whole call ends, so their
        // c_str() pointers stay valid while fprintf reads them.
        fprintf(out, "    at %5.1f s: town %s, wilderness %s\n", p.atMs / 1000.0,
                show(p.town, scenario.townLadder, p.townMonotone).c_str(),
                show(p.wild, scenario.wildLadder, p.wildMonotone).c_str());
    }
}

// The frame-rate profile in words: "11.0 s at 60 fps, then 6.0 s at 20 fps".
void printFrameRates(const Scenario& scenario, const Run& run, FILE* out) {
    // Hides the outer Span inside this function. Equal from and to mean a steady rate, different
    // ones a ramp.
    struct Span {
        double seconds, from, to;
    };
    std::vector<Span> spans;
    // Steady stretches at the same rate are merged into one, so extra points along a flat profile
    // do not split the text. Ramps are kept apart.
    auto add = [&](double seconds, double from, double to) {
        if (seconds <= 0) return; // a step
        if (!spans.empty() && from == to && spans.back().from == spans.back().to && spans.back().to == from) {
            spans.back().seconds += seconds;
            return;
        }
        spans.push_back(Span{seconds, from, to});
    };
    const std::vector<FrameRatePoint>& points = scenario.frameRate;
    // The first point's rate also holds for the time before it; a scenario without points runs at
    // 60 throughout.
    double fps = points.empty() ? 60 : points.front().fps;
    double at = 0;
    for (const FrameRatePoint& point : points) {
        double to = std::min(point.time, scenario.duration);
        if (to > at) add(to - at, fps, point.fps);
        at = std::max(at, to);
        // Taken over even when no span was added, which is how two points at one time make a step.
        // With points (0, 60), (11, 60), (11, 20) and a duration of 17, the loop adds 11 s at 60,
        // then only changes the rate, and the tail adds 6 s at 20.
        fps = point.fps;
    }
    // The last rate holds to the end of the scenario. When the last point lies at or past the end,
    // this length is zero and add() drops it.
    add(scenario.duration - at, fps, fps);
    fprintf(out, "  Frames: ");
    for (size_t i = 0; i < spans.size(); ++i) {
        fprintf(out, "%s%.1f s ", i ? ", then " : "", spans[i].seconds);
        if (spans[i].from == spans[i].to) {
            fprintf(out, "at %g fps", spans[i].from);
        } else {
            fprintf(out, "from %g to %g fps", spans[i].from, spans[i].to);
        }
    }
    fprintf(out, ": %d frames in %.1f s of game time", run.frames, run.gameMs / 1000.0);
    if (run.paced) fprintf(out, ", %.1f s of real time", run.realSeconds);
    fprintf(out, "\n");
}

// The player's speed where it is one speed wherever it moves; 0 when it stands or changes speed.
double riderSpeed(const Scenario& scenario) {
    // Zero here means that no moving leg has been seen yet, so a path that only stands returns 0
    // as well.
    double speed = 0;
    const std::vector<sim::Waypoint>& path = scenario.path;
    for (size_t i = 1; i < path.size(); ++i) {
        double length = distance(Vector3{path[i - 1].x, path[i - 1].y, 0}, Vector3{path[i].x, path[i].y, 0});
        double seconds = path[i].time - path[i - 1].time;
        // Pauses do not count as a change of speed; this also keeps the division below away from
        // zero.
        if (length == 0 || seconds <= 0) continue;
        double here = length / seconds;
        // Each moving leg is compared with the one before it, within one percent: 10 then 10.05
        // passes, 10 then 10.2 returns 0. The speed returned is that of the last moving leg.
        if (speed > 0 && fabs(here - speed) > 0.01 * speed) return 0;
        speed = here;
    }
    return speed;
}

// The table's point in words, from the same counts.
void summarize(const Scenario& scenario, const Run* baseline, const Run& run, FILE* out) {
    int placed = 0, held = 0, clearedWhileHeld = 0, released = 0, clearedAfter = 0, stillHeld = 0;
    Span baselineCleared;
    int baselineClearedCount = 0, baselinePlaced = 0;
    for (size_t i = 0; i < scenario.placements.size(); ++i) {
        const ThingRun& t = run.things[i];
        if (!t.appeared) continue;
        ++placed;
        // From here on only things the plugin held count, so the baseline figures below cover the
        // same things and not the whole scene.
        if (t.holds == 0) continue;
        ++held;
        if (t.cleared && (t.releases == 0 || t.clearedAt < t.releasedAt)) ++clearedWhileHeld;
        if (t.releases > 0) ++released;
        if (t.releases > 0 && t.cleared) ++clearedAfter;
        if (t.heldAtEnd) ++stillHeld;
        // The same index means the same placement, so both runs must come from this scenario. A
        // thing that never appeared in the baseline is left out, which can make baselinePlaced
        // smaller than held.
        if (baseline != nullptr && baseline->things[i].appeared) {
            ++baselinePlaced;
            if (baseline->things[i].cleared) {
                ++baselineClearedCount;
                baselineCleared.add(baseline->things[i].clearedDistance);
            }
        }
    }
    fprintf(out, "\n");
    if (baseline != nullptr)
        fprintf(out,
                "  Of the %d things the plugin came to hold, the game without the plugin cleared %d, each as "
                "the\n"
                "  player was %s units away.",
                baselinePlaced, baselineClearedCount, baselineCleared.text().c_str());
    // The baseline sentence above ends without a newline, so the leading %s supplies it; without a
    // baseline it is only the indent.
    fprintf(
        out,
        "%sWith the plugin, %d of the %d things placed were held and %d of those cleared while\n"
        "  held; %d were released beyond range, after which the game cleared %d; %d still held at the end.\n",
        baseline != nullptr ? "\n  " : "  ", held, placed, clearedWhileHeld, released, clearedAfter,
        stillHeld);
}

void printAddProbes(const Scenario& scenario, const Run& run, FILE* out) {
    bool pickups = !scenario.weaponAddLadder.empty();
    bool horses = !scenario.horseAddLadder.empty();
    if (!pickups && !horses) return;
    auto show = [](const AddProbeResult& r, const Ladder& ladder) {
        char text[64];
        // With nothing held there is no range to report, so r.range is not printed.
        if (r.held == 0) {
            snprintf(text, sizeof text, "none held");
        } else {
            snprintf(text, sizeof text, "held out to %d%s", r.range, r.monotone ? "" : " (not a clean cut)");
        }
        (void)ladder;
        return std::string(text);
    };
    fprintf(out, "  Add ranges, probed with things not yet held at every whole distance:\n");
    if (pickups)
        fprintf(out, "    pickups at %d-%d units: %s\n", scenario.weaponAddLadder.from,
                scenario.weaponAddLadder.to, show(run.weaponAdd, scenario.weaponAddLadder).c_str());
    if (horses)
        fprintf(out, "    free horses at %d-%d units: %s\n", scenario.horseAddLadder.from,
                scenario.horseAddLadder.to, show(run.horseAdd, scenario.horseAddLadder).c_str());
    // firstHoldAt stays negative until noteFirstHold() finds a hold made by a script. Holds that
    // belong to no script do not set it.
    if (run.firstHoldAt >= 0) {
        fprintf(out, "    the first hold came at %.2f s", run.firstHoldAt / 1000.0);
        if (!run.output.empty())
            fprintf(out, ", the plugin's first line at %.2f s", run.output[0].gameTime / 1000.0);
        fprintf(out, "\n");
    }
}

} // namespace

// A null baseline drops the "without the plugin" columns and its sentence. A given baseline must
// be a run of the same scenario, as its things are read by placement index. The things and windows
// of run must likewise match the scenario's.
void humanReport(const Scenario& scenario, const ReportNames& names, const Run* baseline, const Run& run,
                 FILE* out) {
    fprintf(out, "\nTarrow, scene \"%s\": %s\n", scenario.name.c_str(), scenario.title.c_str());
    for (const TownArea& town : scenario.towns)
        fprintf(out, "  Town %s: a circle of radius %g around (%g, %g)\n", town.name.c_str(), town.radius,
                town.x, town.y);
    // A speed of 0 stands for a player who stands still or changes speed, and then the line is
    // left out.
    if (double speed = riderSpeed(scenario); speed > 0)
        fprintf(out, "  The player rides at %g units a second, on the player's own horse%s.\n", speed,
                scenario.playersHorseHeld ? " (which the game holds at the start)" : "");
    // The seconds are rounded to milliseconds exactly as setUpWorld() does, so the figure printed
    // is the one the world used: 0.5 s reads 500 ms.
    if (scenario.cleanupDistance > 0)
        fprintf(
            out,
            "  The game clears away what nobody holds once the player has been farther than %g units from\n"
            "  it for %d ms; it streams things in %g units ahead of the player.\n",
            scenario.cleanupDistance, static_cast<int>(llround(scenario.cleanupSeconds * 1000)),
            scenario.streamIn);
    if (run.plugin) fprintf(out, "  Plugin: %s\n  Settings: %s\n", names.plugin, names.settings);
    printFrameRates(scenario, run, out);

    if (!scenario.placements.empty()) {
        bool compared = baseline != nullptr;
        // The widths in both header lines must match those of the rows below. The 22 of the group
        // title is 7 for "cleared", a space and 14 for "player at".
        fprintf(out, "\n  %-16s %6s |", "", "");
        if (compared) fprintf(out, " %-22s |", "without the plugin");
        fprintf(out, " with the plugin\n");
        fprintf(out, "  %-16s %6s |", "", "placed");
        if (compared) fprintf(out, " %7s %14s |", "cleared", "player at");
        fprintf(out, " %4s %8s %-28s %7s %11s %4s\n", "held", "released", "player at", "cleared", "player at",
                "left");
        // Visits only the kinds numbered below PlayersHorse, which has its own row further down. A
        // new kind must come before it in the enum to show up in the table.
        for (int s = 0; s < static_cast<int>(ThingKind::PlayersHorse); ++s) {
            ThingKind kind = static_cast<ThingKind>(s);
            KindTally with = tally(scenario, run, kind);
            // Tests the run with the plugin; a kind of which nothing appeared there gets no row,
            // even if the baseline had some.
            if (with.placed == 0) continue;
            fprintf(out, "  %-16s %6d |", thingTitle(kind), with.placed);
            if (compared) {
                KindTally without = tally(scenario, *baseline, kind);
                fprintf(out, " %7d %14s |", without.cleared, without.clearedAt.text().c_str());
            }
            fprintf(out, " %4d %8d %-28s %7d %11s %4d\n", with.held, with.released,
                    releasedText(with).c_str(), with.cleared, with.clearedAt.text().c_str(), with.left);
        }
        // Here held and released are numbers of events, as readPlayersHorse() counts them, where
        // the rows above count things. The cleared and distance columns are fixed text, not
        // measured.
        if (scenario.playersHorse) {
            const HorseStory& h = run.playersHorse;
            fprintf(out, "  %-16s %6d |", "player's horse", 1);
            if (compared) fprintf(out, " %7d %14s |", 0, "-");
            fprintf(out, " %4d %8d %-28s %7s %11s %4d\n", h.holds, h.releases, "-", "0", "-",
                    h.inWorldAtEnd ? 1 : 0);
        }
        fprintf(out,
                "  (\"player at\": how far the player was from the thing, in units rounded up, when it was\n"
                "  released or cleared; \"left\": still in the world at the end.)\n");
        summarize(scenario, baseline, run, out);
    }
    fprintf(out, "\n");
    printFpsLines(run, out);
    for (const Notice& notice : run.notices)
        fprintf(out, "  At %.1f s the game was handed \"%s\" to show while it loads.\n",
                notice.gameTime / 1000.0, notice.text.c_str());
    printProbes(scenario, run, out);
    printAddProbes(scenario, run, out);
    // The frames counted are fewer than those that begin in the window, because countWindows()
    // leaves out the first. From 1000 to 1100 ms, with 20 ms frames beginning at 1000, it counts
    // those at 1020, 1040, 1060 and 1080, so 4.
    for (size_t i = 0; i < scenario.windows.size(); ++i)
        fprintf(out, "  %-8s %5.1f-%4.1f s: %d enumerations in %d frames\n", scenario.windows[i].name.c_str(),
                scenario.windows[i].fromMs / 1000.0, scenario.windows[i].toMs / 1000.0,
                run.windows[i].enumerations, run.windows[i].frames);
    // finishRun() unloads a plugin that the scenario left loaded, so this also prints for
    // scenarios without an unload time; the frames after it are then 0.
    if (run.unload.done) {
        fprintf(out,
                "  Unloaded at %.1f s: %d of its %d scripts withdrawn by %d scriptUnregister call%s (%d "
                "asleep in a\n"
                "  wait, %d of them of %u ms); module %s; %d frames ran after it.\n",
                run.unload.atMs / 1000.0, run.unload.withdrawn, run.unload.scripts,
                run.unload.unregisterCalls, run.unload.unregisterCalls == 1 ? "" : "s", run.unload.waiting,
                run.unload.waitingLong, pauseMilliseconds, run.unload.moduleGone ? "gone from the process" : "still mapped",
                run.unload.framesAfter);
    }
}

} // namespace player
