/*
 * Turns a simulated run into one SVG picture, built up as text in a single string. chartSvg first
 * measures the samples to fix the scales, then lays out three panels and two strips over a shared
 * time axis and calls Chart's drawing methods, which append their markup to the inherited out. SVG
 * paints in the order of the text, so the order of calls decides what covers what: shading first,
 * then each panel's grid, its level lines and its series. The notes are gathered before drawing
 * starts, because the height of the picture depends on their number. writeChart passes the
 * finished text to writeText.
 */
#include "chart.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "core/shared_state.h"
#include "chart_frame.h"
#include "palette.h"
#include "svg.h"
#include "verdict.h"

namespace tarrowsim {

namespace {

const char loadingShade[] = "#e4e4e4";
const char guardShade[] = "#eadcf5";

// The methods share out, left, right and duration from ChartFrame. Those that place something in
// time go through x(), so duration must be set first. Names, units and labels are written as they
// stand and must hold no markup characters such as < or &.
struct Chart : ChartFrame {
    void frame(const Panel& p, const char* name, const char* unit) {
        box(p);
        double step = tickStep(p.high - p.low, 4);
        // Starts at the first multiple of step at or above the panel's low: from -0.6 with a step
        // of 2, ceil(-0.3) * 2 is a negative zero, which the test below makes plain. The 1e-9
        // keeps the top tick when the repeated additions end a hair above high.
        for (double v = ceil(p.low / step) * step; v <= p.high + 1e-9; v += step) {
            double yy = y(p, v);
            if (fabs(v) < step * 1e-9) v = 0; // not "-0"
            appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e3e3e3\"/>\n", left,
                    yy, right, yy);
            appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#555\">%g</text>\n",
                    left - 6, yy + 4, v);
        }
        title(p, name);
        appendf(out,
                "<text transform=\"translate(%.1f,%.1f) rotate(-90)\" text-anchor=\"middle\" "
                "fill=\"#555\">%s</text>\n",
                left - 50, p.top + p.height / 2, unit);
    }

    // A line through the samples from sample `first` on, value(i) for sample i, shifted by `offset`
    // pixels (down when positive); dashed when dash is set.
    template <typename Value>
    void series(const char* id, const Panel& p, const SimulationRun& run, size_t first, Value value,
                const char* colour, double width, const char* dash, double offset = 0) {
        // A point between two of the same value adds nothing to the line: most series are level for long.
        std::string points;
        const std::vector<Sample>& s = run.samples;
        for (size_t i = first; i < s.size(); ++i) {
            double v = value(s[i]);
            // Drops the inside of a level stretch but keeps both its ends: of 60, 60, 60, 45 only
            // the second goes, so the fall starts at the third sample and not as a long slope from
            // the first. The index tests come before the neighbours are read, keeping them in
            // range and the first and last samples drawn. value may be called several times for a
            // sample, so it must depend on the sample alone.
            if (i > first && i + 1 < s.size() && value(s[i - 1]) == v && value(s[i + 1]) == v) continue;
            // The offset is added after y() has held the value within the panel, so a shifted line
            // can pass the panel's edge by that many pixels.
            appendf(points, "%.1f,%.1f ", x(s[i].time), y(p, v) + offset);
        }
        // Happens when first is at or past the end of the samples, as for a run without samples or
        // one that never counted its FPS.
        if (points.empty()) return;
        appendf(out,
                "<polyline id=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" "
                "stroke-linejoin=\"round\"%s points=\"%s\"/>\n",
                id, colour, width, dashAttribute(dash).c_str(), points.c_str());
    }

    void level(const Panel& p, double value, const char* colour, const char* dash, const char* label) {
        double yy = y(p, value);
        // dash goes straight into the attribute here and must not be null, unlike in series and
        // legend, where null means a solid line.
        appendf(
            out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-dasharray=\"%s\"/>\n",
            left, yy, right, yy, colour, dash);
        if (label)
            appendf(
                out,
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"10\" fill=\"%s\">%s</text>\n",
                right - 4, yy - 3, colour, label);
    }

    // Legend entries to the right of the plot, from the panel's top down.
    void legend(const Panel& p, int row, const char* colour, const char* dash, const char* label) {
        // Rows are 17 pixels apart, the first baseline 12 below the panel's top; in a panel 150
        // high, rows 0 to 8 fit beside it, the last at 148. The sample line is drawn 4 above the
        // baseline to meet the middle of the text.
        double yy = p.top + 12 + row * 17;
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-width=\"2.5\"%s/>\n",
                right + 12, yy - 4, right + 36, yy - 4, colour, dashAttribute(dash).c_str());
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>\n", right + 42, yy, label);
    }

    // A strip coloured by the state of each row (0 to count - 1, state(sample)), the first state's
    // colour behind all, with its own key of the colours to its right.
    template <typename State>
    void strip(const char* id, double top, double height, const SimulationRun& run, State state, int count,
               const char* const* colours, const char* const* keys, const char* label) {
        // state must return 0 to count - 1, since it indexes colours, and both arrays need count
        // entries. count itself is used only for the key.
        appendf(out, "<g id=\"%s\">\n", id);
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", left, top,
                right - left, height, colours[0]);
        const std::vector<Sample>& s = run.samples;
        for (size_t i = 0; i < s.size();) {
            size_t j = i;
            // Joins neighbouring samples of equal state into one rectangle, with j ending on the
            // last of them.
            while (j + 1 < s.size() && state(s[j + 1]) == state(s[i]))
                ++j;
            // State 0 draws nothing, as the background already has its colour.
            if (int k = state(s[i])) {
                // A stretch lasts until the next sample, where the state changes: states 1, 1, 0
                // at 0, 1 and 2 seconds give one rectangle from 0 to 2. The last stretch ends at
                // its own last sample, so a lone one there has no width; the minimum of 0.8 pixels
                // keeps it visible.
                double to = j + 1 < s.size() ? s[j + 1].time : s[j].time;
                appendf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                        x(s[i].time), top, std::max(x(to) - x(s[i].time), 0.8), height, colours[k]);
            }
            i = j + 1;
        }
        appendf(out, "</g>\n");
        // The outline comes after the coloured rectangles, which would otherwise cover its inner
        // half.
        appendf(
            out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
            left, top, right - left, height);
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#222\">%s</text>\n", left - 6,
                top + height - 4, label);
        appendf(out, "<g id=\"%s-key\">", id);
        double kx = right + 12;
        for (int k = 0; k < count; ++k) {
            appendf(out,
                    "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"12\" fill=\"%s\" stroke=\"#aaa\"/>"
                    "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>",
                    kx, top + 2, colours[k], kx + 18, top + height - 4, keys[k]);
            // A box of 14, a gap of 4, the text, and 10 more before the next box.
            kx += 28 + textWidth(keys[k]);
        }
        appendf(out, "</g>\n");
    }

    void phases(const std::vector<sim::Phase>& list, double top, double bottom, const char* fill) {
        for (const sim::Phase& ph : list) {
            // Phases are in milliseconds, the chart in seconds. With a duration of 60, a phase
            // from 55000 to 70000 is cut to 55 to 60; one that starts at 65000 becomes 60 to 60
            // and is skipped, as is an empty one.
            double from = std::clamp(ph.fromMs / 1000.0, 0.0, duration);
            double to = std::clamp(ph.toMs / 1000.0, 0.0, duration);
            if (to <= from) continue;
            appendf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                    x(from), top, x(to) - x(from), bottom - top, fill);
        }
    }
};

} // namespace

// Settings, lines and notes come from run and scenario; scaleWith only widens the scales and none
// of its lines are drawn.
std::string chartSvg(const Scenario& scenario, const SimulationRun& run, const SimulationRun* scaleWith) {
    std::vector<sim::Phase> loadingPhases, guardPhases;
    for (const sim::Phase& phase : scenario.phases)
        (phase.guard ? guardPhases : loadingPhases).push_back(phase);
    const SharedState& set = run.settings;
    Chart c;
    // x() divides by this, so the scenario's duration must be above 0.
    c.duration = scenario.duration;

    double fpsHigh = 0, rangeHigh = 0;
    int heldHigh = 1;
    for (const SimulationRun* scaled : {&run, scaleWith}) {
        if (!scaled) continue;
        const SharedState& with = scaled->settings;
        // Starting 10 above the lowest acceptable rate keeps that line below the panel's top even
        // when every sample is lower.
        fpsHigh = std::max(fpsHigh, with.lowestAcceptableFps + 10.0);
        for (const Sample& s : scaled->samples) {
            fpsHigh = std::max({fpsHigh, s.fps, static_cast<double>(s.fpsCounted)});
            for (int k = 0; k < categoryCount; ++k)
                heldHigh = std::max(heldHigh, s.held[k]);
        }
        // This scale comes from the ceilings set and the floor, not from the sampled ranges, with
        // 12% to spare: a highest of 600 gives 672. A sample above it would be drawn at the top
        // edge.
        rangeHigh = std::max(rangeHigh, std::max({with.townDeletionCeiling, with.wildernessDeletionCeiling,
                                                  static_cast<int>(deletionRangeFloor)}) *
                                            1.12);
    }
    // Rounds up to a multiple of 10 after adding a tenth: a highest rate of 62 gives 68.2, so the
    // panel ends at 70.
    Panel fps{72, 150, 0, ceil(fpsHigh * 1.1 / 10) * 10};
    // Tops and heights are set by hand and must not overlap: the frame rate fills 72 to 222, the
    // strips 236 to 252 and 258 to 274, the ranges 304 to 454 and the kept counts 480 to 630.
    // Titles sit 6 above their panels and need that gap too.
    const double healthyTop = 236, readyTop = 258, stripHeight = 16;
    Panel ranges{304, 150, 0, rangeHigh};
    // Room below 0, so that the lines at a count of 0 stand clear of the frame.
    double heldTop = std::max(5.0, ceil(heldHigh * 1.15));
    // With a highest count of 30 the top is 35 and the bottom -2.1. The part below 0 is about 8.5
    // of the 150 pixels, whatever the top, and has to hold the downward offsets of the lines at 0.
    Panel held{480, 150, -heldTop * 0.06, heldTop};
    const double bottom = held.top + held.height;

    // The notes under the chart, each shown only where the run has what it explains.
    std::vector<std::string> notes;
    if (!loadingPhases.empty()) {
        notes.push_back(
            "While the game loads, Tarrow looks only every 10 s: each FPS line then counts 1 (its own "
            "frame), and so does the first after the loading.");
        notes.push_back(
            "The world counts as ready again up to 10 s after the loading ends; nothing new is kept "
            "until the count after that.");
    }
    if (set.governorEnabled)
        notes.push_back(
            "The good verdict lapses 5 s after it is given, until the next count (once a second) "
            "renews it; there is none before the first count. Meanwhile (lapse) nothing new is kept.");
    notes.push_back(
        "The kept counts are drawn a little apart, so that lines at the same count stay visible.");
    // A note added after this would run off the picture. One note gives 630 + 74 + 16 = 720, with
    // its baseline at 704 when a shading key is shown.
    const double width = 1040, height = bottom + 74 + 16 * static_cast<double>(notes.size());
    c.out = svgStart(width, height);

    appendf(c.out,
            "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\">%s</text>\n",
            c.left, escaped(scenario.name).c_str());
    appendf(c.out,
            "<text x=\"%.1f\" y=\"44\" fill=\"#444\">Lowest_Acceptable_FPS %d, governor %s; deletion ranges "
            "set to %d in town, %d in the wilderness; add ranges %d, horses %d</text>\n",
            c.left, set.lowestAcceptableFps, set.governorEnabled ? "on" : "off", set.townDeletionCeiling,
            set.wildernessDeletionCeiling, set.addRange, set.horseAddRange);

    // Loading and guard phases behind everything.
    c.phases(loadingPhases, fps.top, bottom, loadingShade);
    c.phases(guardPhases, fps.top, bottom, guardShade);

    // The map's moment.
    if (run.snapshot.time < scenario.duration) {
        // A snapshot taken at the end of the ride or later gets no line.
        double mx = c.x(run.snapshot.time);
        appendf(
            c.out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\" stroke-dasharray=\"2,3\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"#555\">map</text>\n",
            mx, fps.top, mx, bottom, mx, fps.top - 3);
    }

    c.frame(fps, "Frame rate", "frames per second");
    c.level(fps, set.lowestAcceptableFps, "#c0392b", "5,4", "Lowest_Acceptable_FPS");
    c.series(
        "fps", fps, run, 0, [](const Sample& s) { return s.fps; }, "#2471a3", 2, nullptr);
    // Before its first line the plugin has counted nothing yet: no line, rather than one at 0.
    size_t firstCount = 0;
    // Skips only the zeros at the start: counts of 0, 0, 58 begin the line at the third sample,
    // and a later 0 is still drawn. If all are 0, firstCount reaches the end and series draws
    // nothing.
    while (firstCount < run.samples.size() && run.samples[firstCount].fpsCounted == 0)
        ++firstCount;
    c.series(
        "fps-counted", fps, run, firstCount,
        [](const Sample& s) { return static_cast<double>(s.fpsCounted); }, "#222", 1.2, "3,2");
    c.legend(fps, 0, "#2471a3", nullptr, "frame rate");
    c.legend(fps, 1, "#222", "3,2", "Tarrow's FPS line");
    c.legend(fps, 2, "#c0392b", "5,4", "lowest acceptable");

    // The verdict's states in the order of Verdict: good, lapse, poor; the poor colour behind.
    static const char* const verdictColours[] = {"#f5b7b1", "#58d68d", "#f9e79f"};
    static const char* const verdictKeys[] = {"no", "yes", "lapse"};
    int lowest = set.lowestAcceptableFps;
    c.strip(
        "healthy", healthyTop, stripHeight, run,
        [lowest](const Sample& s) {
            // The number picks both colour and key text: 0 for poor, which is the background, 1
            // for good and 2 for what remains. These numbers and the order of the two arrays must
            // change together.
            Verdict v = verdictAt(s, lowest);
            return v == Verdict::Poor ? 0 : v == Verdict::Good ? 1 : 2;
        },
        3, verdictColours, verdictKeys, "healthy");
    static const char* const readyColours[] = {"#e5e5e5", "#48c9b0"};
    static const char* const readyKeys[] = {"no", "yes"};
    c.strip(
        "world-ready", readyTop, stripHeight, run, [](const Sample& s) { return s.worldReady ? 1 : 0; }, 2,
        readyColours, readyKeys, "world ready");

    c.frame(ranges, "Live deletion ranges", "world units");
    // The dashed limits go in before the live ranges, so a range at its full ceiling shows as a
    // solid line over the dashes. They have no labels in the plot because the legend names them.
    c.level(ranges, deletionRangeFloor, "#777", "2,3", nullptr);
    c.level(ranges, set.townDeletionCeiling, townColour, "6,4", nullptr);
    c.level(ranges, set.wildernessDeletionCeiling, wildernessColour, "6,4", nullptr);
    c.series(
        "town-range", ranges, run, 0, [](const Sample& s) { return static_cast<double>(s.townRange); },
        townColour, 2, nullptr);
    c.series(
        "wilderness-range", ranges, run, 0,
        [](const Sample& s) { return static_cast<double>(s.wildernessRange); }, wildernessColour, 2, nullptr);
    // Each live range solid, its ceiling (the value set) dashed in its colour, and the floor that
    // the governor shrinks them to at the lowest.
    char floorLabel[32];
    // Built from the constant, so the legend follows when the floor changes.
    snprintf(floorLabel, sizeof floorLabel, "floor %d", static_cast<int>(deletionRangeFloor));
    c.legend(ranges, 0, townColour, nullptr, "in town");
    c.legend(ranges, 1, townColour, "6,4", "in town, as set");
    c.legend(ranges, 2, wildernessColour, nullptr, "wilderness");
    c.legend(ranges, 3, wildernessColour, "6,4", "wilderness, as set");
    c.legend(ranges, 4, "#777", "2,3", floorLabel);

    c.frame(held, "Kept by Tarrow", "entities");
    // Categories are matched by index across the held counts, categoryRows and categoryColours, so
    // all of them must keep one order.
    for (int k = 0; k < categoryCount; ++k) {
        char id[32], label[64];
        snprintf(id, sizeof id, "held-%s", categoryRows[k].name);
        // tracked is a pointer to a member of the settings, so this reads the category's own
        // switch. A category that is off still gets its line and its legend row.
        snprintf(label, sizeof label, "%s%s", categoryRows[k].name,
                 set.*categoryRows[k].tracked ? "" : " (off)");
        // The offsets are 2 pixels apart and centred on the true height: five categories would get
        // -4, -2, 0, 2 and 4, and four would get -3, -1, 1 and 3. Dividing by 2.0 keeps the half
        // that an even count needs.
        c.series(
            id, held, run, 0, [k](const Sample& s) { return static_cast<double>(s.held[k]); },
            categoryColours[k], 2, nullptr, 2.0 * (k - (categoryCount - 1) / 2.0));
        c.legend(held, k, categoryColours[k], nullptr, label);
    }

    // The time axis.
    double step = tickStep(scenario.duration, 10);
    // As in frame, the small tolerance keeps the last tick when rounding carries t just past the
    // duration.
    for (double t = 0; t <= scenario.duration + 1e-9; t += step) {
        appendf(c.out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>\n", c.x(t),
                bottom, c.x(t), bottom + 5);
        appendf(c.out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">%g</text>\n", c.x(t),
                bottom + 18, t);
    }
    appendf(c.out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">seconds of game time</text>\n",
            (c.left + c.right) / 2, bottom + 36);
    // What the shading means (where the run has any), and the notes.
    double ky = bottom + 58, kx = c.left;
    // Works on kx and ky by reference: a key that is drawn moves kx on by its box, text and gaps,
    // so the second stands to its right, and a missing one leaves no hole.
    auto shadeKey = [&](const std::vector<sim::Phase>& phases, const char* fill, const char* meaning) {
        if (phases.empty()) return;
        appendf(c.out,
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"12\" fill=\"%s\" stroke=\"#aaa\"/>"
                "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>\n",
                kx, ky - 10, fill, kx + 20, ky, meaning);
        kx += 40 + textWidth(meaning);
    };
    shadeKey(loadingPhases, loadingShade, "the game is loading");
    shadeKey(guardPhases, guardShade, "a cutscene or a menu: nothing is kept or handed back");
    // Without any key its row stays empty, so the notes move up one line of 16 into it; the
    // picture's height stays the same.
    if (loadingPhases.empty() && guardPhases.empty()) ky -= 16;
    for (const std::string& note : notes) {
        ky += 16;
        appendf(c.out,
                "<text class=\"note\" x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#444\">%s</text>\n",
                c.left, ky, escaped(note).c_str());
    }
    c.out += "</svg>\n";
    return c.out;
}

bool writeChart(const std::string& path, const Scenario& scenario, const SimulationRun& run,
                std::string* error) {
    // Without scaleWith the scales fit this run alone, so charts written here for two runs can
    // differ in scale.
    return writeText(path, chartSvg(scenario, run), error);
}

} // namespace tarrowsim
