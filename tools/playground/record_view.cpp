/*
 * Presents a parsed game record and its replay as lines of text and as one SVG chart. The figures
 * and the chart both start from placed, which lays the recorded seconds end to end on a single
 * time axis and drops the division into minutes. The chart matches replayed seconds to recorded
 * ones by index, and finds each minute's place by adding up how many seconds the minutes before it
 * hold. It settles the scales first, then stacks the panels downwards, and then appends the
 * drawing to one string, where later shapes cover earlier ones.
 */
#include "record_view.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <utility>

#include "chart_frame.h"
#include "palette.h"
#include "svg.h"

using tarrowsim::appendf;

namespace {

// The separate declaration carries the attribute, which GCC does not accept in this place on a
// definition. With it the compiler checks the arguments against the pattern, so a std::string must
// be passed through c_str().
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // vsnprintf never writes past the buffer: a longer text is cut to 511 characters and still
    // ends in a zero.
    char text[512];
    va_list args;
    va_start(args, pattern);
    vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A second's width on the chart: a count after a clock set back, or two in one calendar second,
// still takes one.
double spanOf(const record::Second& second) {
    return second.elapsed > 0 ? static_cast<double>(second.elapsed) : 1;
}

// One recorded second with its place on the time axis, in seconds from the record's first. It
// points into the record, so the record must outlive it and its minutes must not change meanwhile.
struct Placed {
    const record::Second* second;
    double start, end;
};

// Elapsed times of 1, 0 and 3 give the places 0 to 1, 1 to 2 and 2 to 5. Each start equals the end
// before it, so the last end is the length of the whole record, and no place has zero width.
std::vector<Placed> placed(const record::Record& game) {
    std::vector<Placed> out;
    double at = 0;
    for (const record::Minute& minute : game.minutes)
        for (const record::Second& second : minute.seconds) {
            out.push_back({&second, at, at + spanOf(second)});
            at += spanOf(second);
        }
    return out;
}

} // namespace

std::vector<std::string> recordNotes(const record::Record& game) {
    std::vector<std::string> lines;
    // The empty file is tested first so that it gets its own explanation rather than the one about
    // a wrong first line. Both early returns keep damageLines for files that were recognised as
    // records.
    if (game.empty) {
        lines.push_back("The file is empty: Tarrow made it, but the game ended before its first line.");
        return lines;
    }
    if (!game.isRecord) {
        lines.push_back("This is not a record of Tarrow's: its first line is not \"tarrow-record N\".");
        return lines;
    }
    lines = record::damageLines(game, "this page", "Tarrow-playground.html");
    // Added after any damage lines, since a damaged record can also be left without a minute.
    if (game.minutes.empty())
        lines.push_back(
            "The record holds no minute of the game: Tarrow stopped before its first minute ended.");
    return lines;
}

std::vector<std::string> recordFigures(const record::Record& game, const record::Replay& replayed) {
    std::vector<std::string> lines;
    std::vector<Placed> seconds = placed(game);
    // The last end is the total time because the places leave no gaps. It includes loading, unlike
    // the frame rate figures below.
    double ran = seconds.empty() ? 0 : seconds.back().end;
    std::string start = game.hasStart ? "Started " + game.startedText : "Start time not recorded";
    if (!game.tarrowVersion.empty()) start += ", Tarrow " + game.tarrowVersion;
    lines.push_back(format("%s; %zu minute line%s, %.0f min of the game.", start.c_str(), game.minutes.size(),
                           game.minutes.size() == 1 ? "" : "s", ran / 60));
    // Counts made while loading stay out of both the list and the number of good ones, so the
    // share below is taken over the same seconds as the frame rates. Loading adds up the seconds'
    // widths, while in the counts each second weighs one, however long it took.
    std::vector<int32_t> counts;
    int good = 0;
    double loading = 0;
    for (const Placed& p : seconds) {
        if (p.second->loading) {
            loading += p.end - p.start;
            continue;
        }
        counts.push_back(p.second->count);
        if (p.second->good) ++good;
    }
    // Without this test a record that is empty or all loading would make sorted.size() - 1 wrap
    // around and the good share divide by zero.
    if (!counts.empty()) {
        std::vector<int32_t> sorted = counts;
        std::sort(sorted.begin(), sorted.end());
        // Takes the value at a share q of the sorted list, rounding the index down. With 12 counts
        // the highest index is 11, so 0.1, 0.5 and 0.9 give 1.1, 5.5 and 9.9, that is the entries
        // at 1, 5 and 9.
        auto at = [&](double q) {
            return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
        };
        // Adding 0.5 before floor rounds halves up, where %.0f alone may round an exact half to
        // the even number: 1 good count of 8 is 12.5, shown as 13 and not 12.
        lines.push_back(
            format("Frame rate as counted: typically %d fps, 10%% of the time %d or less, 10%% %d or "
                   "more; judged good %.0f%% of the time outside loading.",
                   static_cast<int>(at(0.5)), static_cast<int>(at(0.1)), static_cast<int>(at(0.9)),
                   floor(100.0 * good / static_cast<double>(counts.size()) + 0.5)));
    }
    lines.push_back(format("Loading: %.0f s.", loading));
    int64_t holds[record::categoryCount] = {}, releases[record::categoryCount] = {};
    for (const record::Minute& minute : game.minutes)
        for (int c = 0; c < record::categoryCount; ++c) {
            holds[c] += minute.holds[c];
            releases[c] += minute.releases[c];
        }
    // A category with nothing kept still gets its line. The casts match %lld, as int64_t is a
    // plain long on some platforms.
    for (int c = 0; c < record::categoryCount; ++c)
        lines.push_back(format("%s: %lld kept, %lld handed back.", record::categoryNames[c],
                               static_cast<long long>(holds[c]), static_cast<long long>(releases[c])));
    // keepingShare is a fraction of 1, so 0.625 becomes 62.5 and is shown as 63%.
    if (replayed.governorEnabled)
        lines.push_back(
            format("Replayed with Lowest_Acceptable_FPS=%d: new things could be kept %.0f%% of the "
                   "time outside loading.",
                   static_cast<int>(replayed.lowestAcceptableFps), floor(100 * replayed.keepingShare + 0.5)));
    else
        lines.push_back(
            "Replayed with Should_Use_Lowest_Acceptable_FPS=0: the frame rate holds nothing back.");
    if (replayed.cut)
        lines.push_back(format("Counts above %d frames a second were replayed as %d.",
                               record::replayPassLimit, record::replayPassLimit));
    return lines;
}

namespace {

using tarrowsim::Panel;

// Adds to ChartFrame the pieces this chart needs. Its methods append to out, so the order of calls
// decides what lies on top: what is drawn before frame ends up under the grid.
struct Chart : tarrowsim::ChartFrame {
    void frame(const Panel& p, const char* name, const char* unit) {
        box(p);
        title(p, name);
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#555\">%s</text>\n", right,
                p.top - 6, unit);
        double step = tarrowsim::tickStep(p.high - p.low, 4);
        // Repeated adding can carry v a hair past the top: three steps of 0.1 give slightly more
        // than 0.3. The small allowance keeps that last grid line, and %g hides the excess in its
        // label.
        for (double v = p.low; v <= p.high + 1e-9; v += step)
            appendf(out,
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e3e3e3\"/>"
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#555\">%g</text>\n",
                    left, y(p, v), right, y(p, v), left - 6, y(p, v) + 4, v);
    }
    void level(const Panel& p, double value, const char* colour) {
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-dasharray=\"5,4\"/>\n",
                left, y(p, value), right, y(p, value), colour);
    }
    void legend(const Panel& p, int row, const char* colour, const char* dash, const char* label) {
        // Rows are 16 apart, the first 12 below the panel's top, so row 2 lies 44 below it.
        // Nothing of the panel but its top is read, which lets the strips use a legend without
        // having a real panel.
        double ly = p.top + 12 + 16 * row;
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"%s/>"
                "<text x=\"%.1f\" y=\"%.1f\" fill=\"#333\">%s</text>\n",
                right + 10, ly, right + 30, ly, colour, tarrowsim::dashAttribute(dash).c_str(), right + 36,
                ly + 4, label);
    }
    // Draws a stepped line by giving each second two points at the same height. Values 30 and 45
    // for the first two seconds give (0, 30), (1, 30), (1, 45), (2, 45), the middle pair making
    // the upright edge. The value function is called with the second's index, once for each.
    template <typename Value>
    void steps(const std::vector<Placed>& seconds, const Panel& p, Value value, const char* colour,
               const char* dash) {
        if (seconds.empty()) return;
        appendf(out, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"%s points=\"", colour,
                tarrowsim::dashAttribute(dash).c_str());
        for (size_t i = 0; i < seconds.size(); ++i) {
            double v = value(i);
            appendf(out, "%.1f,%.1f %.1f,%.1f ", x(seconds[i].start), y(p, v), x(seconds[i].end), y(p, v));
        }
        out += "\"/>\n";
    }
    void strip(const std::vector<Placed>& seconds, double top, const char* label,
               const std::vector<const char*>& colours) {
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#333\">%s</text>\n", left - 6,
                top + 11, label);
        // colours must hold at least one entry for each second, as it is read by the same index.
        // The least width of 0.3 keeps a short second from vanishing in a long record.
        for (size_t i = 0; i < seconds.size(); ++i)
            appendf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"14\" fill=\"%s\"/>\n",
                    x(seconds[i].start), top, std::max(0.3, x(seconds[i].end) - x(seconds[i].start)),
                    colours[i]);
    }
};

// Shared by the strips, the loading background and the legends, so that they agree. The yellow has
// two uses: a second not ready as played, and one in which the replay could keep things only part
// of the time.
const char goodColour[] = "#58d68d", poorColour[] = "#f5b7b1", loadingColour[] = "#e4e4e4",
           notReadyColour[] = "#f9e79f";

} // namespace

// Draws the record and one replay of it. The partner, which may be null, only raises the scales
// and is not drawn: two replays of the same record, each charted with the other as partner, get
// the same frame rate and range axes and can be compared by eye.
std::string recordChartSvg(const std::string& name, const record::Record& game,
                           const record::Replay& replayed, const record::Replay* partner) {
    using tarrowsim::tickStep;
    std::vector<Placed> seconds = placed(game);
    Chart c;
    // At least a minute wide, so that an empty or very short record still has a usable time axis.
    c.duration = seconds.empty() ? 60 : std::max(60.0, seconds.back().end);
    int32_t fpsHigh = 30;
    for (const Placed& p : seconds)
        fpsHigh = std::max(fpsHigh, p.second->count);
    // The 5 extra frames keep the limit's dashed line clear of the top. With counts up to 35 and a
    // limit of 40 the value is 45, and the panel's tenth of headroom makes it 49.5.
    fpsHigh = std::max(fpsHigh, replayed.lowestAcceptableFps + 5);
    if (partner != nullptr) fpsHigh = std::max(fpsHigh, partner->lowestAcceptableFps + 5);
    int rangeHigh = 100;
    // Accepts null so that the partner can be passed without a test at the call.
    auto raise = [&](const record::Replay* r) {
        if (r == nullptr) return;
        for (const record::ReplaySecond& s : r->seconds)
            rangeHigh = std::max({rangeHigh, s.town, s.wild});
    };
    raise(&replayed);
    raise(partner);
    // The ranges as played are drawn over the replayed ones in the same panel, so their ends must
    // fit its scale too.
    for (const record::Minute& m : game.minutes)
        rangeHigh = std::max({rangeHigh, m.townEnd, m.wildEnd});
    int64_t perMinuteHigh = 4;
    // One entry for each minute in the record's order, summed over the categories; the bars
    // further down read them by the minute's index. The least top of 4 keeps the scale from
    // collapsing when nothing was held.
    std::vector<int64_t> minuteHolds, minuteReleases;
    for (const record::Minute& m : game.minutes) {
        int64_t h = 0, r = 0;
        for (int k = 0; k < record::categoryCount; ++k) {
            h += m.holds[k];
            r += m.releases[k];
        }
        minuteHolds.push_back(h);
        minuteReleases.push_back(r);
        perMinuteHigh = std::max({perMinuteHigh, h, r});
    }

    Panel fps{70, 150, 0, static_cast<double>(fpsHigh) * 1.1};
    // Each top follows from what lies above it, so a changed height moves the rest along. As it
    // stands the strips begin at 232 and 252, the ranges at 296 and the bars at 460; the bars end
    // at 570 and the picture is 620 high.
    double recordedTop = fps.top + fps.height + 12, replayedTop = recordedTop + 20;
    Panel ranges{replayedTop + 44, 130, 0, rangeHigh * 1.1};
    Panel held{ranges.top + ranges.height + 34, 110, 0, static_cast<double>(perMinuteHigh) * 1.1};
    double bottom = held.top + held.height;
    c.out = tarrowsim::svgStart(1040, bottom + 50);
    // The name is free text inside markup, where a bare < or & would break the SVG, so it goes
    // through escaped.
    appendf(c.out,
            "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\">%s</text>\n",
            c.left, tarrowsim::escaped(name).c_str());
    appendf(c.out,
            "<text x=\"%.1f\" y=\"44\" fill=\"#444\">Your game's frame rate as Tarrow counted it, replayed "
            "with Lowest_Acceptable_FPS %d, governor %s</text>\n",
            c.left, static_cast<int>(replayed.lowestAcceptableFps), replayed.governorEnabled ? "on" : "off");
    // Drawn before the panel's grid and curve so that they stay visible over the grey, which fills
    // the panel's full height.
    for (const Placed& p : seconds)
        if (p.second->loading)
            appendf(c.out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                    c.x(p.start), fps.top, std::max(0.3, c.x(p.end) - c.x(p.start)), fps.height,
                    loadingColour);

    c.frame(fps, "Frame rate as counted", "frames per second");
    // With the governor off the limit has no effect, so neither its line nor its legend is drawn.
    if (replayed.governorEnabled) c.level(fps, replayed.lowestAcceptableFps, "#c0392b");
    c.steps(
        seconds, fps, [&](size_t i) { return static_cast<double>(seconds[i].second->count); }, "#2471a3",
        nullptr);
    c.legend(fps, 0, "#2471a3", nullptr, "counted");
    if (replayed.governorEnabled) c.legend(fps, 1, "#c0392b", "5,4", "lowest acceptable");
    c.legend(fps, 2, loadingColour, nullptr, "loading");

    std::vector<const char*> recorded, replay;
    for (size_t i = 0; i < seconds.size(); ++i) {
        const record::Second& s = *seconds[i].second;
        // The first match wins: a loading second is grey whatever its other flags say, and one not
        // ready is yellow even if it was judged good.
        recorded.push_back(s.loading    ? loadingColour
                           : s.notReady ? notReadyColour
                           : s.good     ? goodColour
                                        : poorColour);
        // The replay may hold fewer seconds than the record; those beyond its end are shown as
        // loading. Otherwise keeping decides: 100 is green, 40 is yellow and 0 is red.
        const record::ReplaySecond* r = i < replayed.seconds.size() ? &replayed.seconds[i] : nullptr;
        replay.push_back(r == nullptr || r->loading ? loadingColour
                         : r->keeping >= 100        ? goodColour
                         : r->keeping > 0           ? notReadyColour
                                                    : poorColour);
    }
    c.strip(seconds, recordedTop, "as played", recorded);
    c.strip(seconds, replayedTop, "replayed", replay);
    c.legend(Panel{recordedTop - 8, 0, 0, 1}, 0, goodColour, nullptr, "good");
    c.legend(Panel{recordedTop - 8, 0, 0, 1}, 1, poorColour, nullptr, "poor");
    c.legend(Panel{recordedTop - 8, 0, 0, 1}, 2, notReadyColour, nullptr, "partly, or not ready");

    c.frame(ranges, "Live deletion ranges", "world units");
    // Seconds beyond the replay's end are drawn at 0, so the line has a value for each recorded
    // second.
    c.steps(
        seconds, ranges,
        [&](size_t i) { return i < replayed.seconds.size() ? replayed.seconds[i].town : 0.0; },
        tarrowsim::townColour, nullptr);
    c.steps(
        seconds, ranges,
        [&](size_t i) { return i < replayed.seconds.size() ? replayed.seconds[i].wild : 0.0; },
        tarrowsim::wildernessColour, nullptr);
    // As played: each minute's lowest and end, at the minute's last second.
    size_t index = 0;
    for (const record::Minute& m : game.minutes) {
        // Counts the seconds up to and including this minute: after minutes of 60 and 58 seconds
        // it is 118, and the minute's last second is at 117.
        index += m.seconds.size();
        // Before the first recorded second there is no place to put a mark, and index - 1 would
        // wrap around.
        if (index == 0) continue;
        double mx = c.x(seconds[index - 1].end);
        // The first pair spells out its type, from which the list's type is deduced; the second,
        // in bare braces, could not supply it.
        for (auto [value, colour] : {std::pair<int, const char*>{m.townEnd, tarrowsim::townColour},
                                     {m.wildEnd, tarrowsim::wildernessColour}})
            appendf(c.out,
                    "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"none\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>\n",
                    mx, Chart::y(ranges, value), colour);
        for (auto [value, colour] : {std::pair<int, const char*>{m.townLowest, tarrowsim::townColour},
                                     {m.wildLowest, tarrowsim::wildernessColour}})
            appendf(
                c.out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                mx - 4, Chart::y(ranges, value), mx + 4, Chart::y(ranges, value), colour);
    }
    c.legend(ranges, 0, tarrowsim::townColour, nullptr, "in town, replayed");
    c.legend(ranges, 1, tarrowsim::wildernessColour, nullptr, "wilderness, replayed");
    appendf(c.out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#333\">o end, - lowest of</text>\n", c.right + 10,
            ranges.top + 60);
    appendf(c.out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#333\">each minute, as played</text>\n", c.right + 10,
            ranges.top + 76);

    c.frame(held, "Holds and releases per minute, as played", "entities");
    // The running index starts again for the bars, which need both the first and the last second
    // of each minute.
    index = 0;
    for (size_t m = 0; m < game.minutes.size(); ++m) {
        double from = index < seconds.size() ? seconds[index].start : 0;
        index += game.minutes[m].seconds.size();
        double to = index > 0 && index <= seconds.size() ? seconds[index - 1].end : from;
        // Two bars share the minute's width with a gap of 1 after each. A minute from 100 to 112
        // gives a width of 5: holds from 100 to 105, releases from 106 to 111. The least width of
        // 1 keeps bars visible in a long record.
        double x0 = c.x(from), x1 = c.x(to), w = std::max(1.0, (x1 - x0) / 2 - 1);
        // SVG's y grows downwards, so the bar starts at the value's height and reaches down to the
        // panel's bottom edge.
        appendf(c.out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#1e8449\"/>\n", x0,
                Chart::y(held, static_cast<double>(minuteHolds[m])), w,
                held.top + held.height - Chart::y(held, static_cast<double>(minuteHolds[m])));
        appendf(c.out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#d68910\"/>\n",
                x0 + w + 1, Chart::y(held, static_cast<double>(minuteReleases[m])), w,
                held.top + held.height - Chart::y(held, static_cast<double>(minuteReleases[m])));
    }
    c.legend(held, 0, "#1e8449", nullptr, "holds");
    c.legend(held, 1, "#d68910", nullptr, "releases");

    // The ticks are chosen in minutes so that the labels come out round, while x takes seconds,
    // hence the factor of 60 in each call.
    double step = tickStep(c.duration / 60, 10);
    for (double t = 0; t <= c.duration / 60 + 1e-9; t += step)
        appendf(c.out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>"
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">%g</text>\n",
                c.x(t * 60), bottom, c.x(t * 60), bottom + 5, c.x(t * 60), bottom + 18, t);
    appendf(c.out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">minutes of the game</text>\n",
            (c.left + c.right) / 2, bottom + 36);
    c.out += "</svg>\n";
    return c.out;
}
