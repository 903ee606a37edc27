#include "report.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

namespace tarrowsim {

const char timelineHeader[] = "time_s,fps,fps_counted,healthy,world_ready,loading,guard,town_range,"
                              "wilderness_range,held_objects,held_weapons,held_corpses,held_vehicles,"
                              "held_horses,player_x,player_y";

namespace {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    out += big;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool writeText(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = fopen(path.c_str(), "wb");
    bool ok = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && fclose(file) != 0) ok = false;
    if (!ok) *error = path + ": cannot write the file";
    return ok;
}

// A round step for about `wanted` ticks over span: 1, 2 or 5 times a power of ten.
double tickStep(double span, int wanted) {
    if (span <= 0) return 1;
    double raw = span / wanted;
    double power = pow(10, floor(log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

const char* const categoryColours[categoryCount] = {"#8d6e3f", "#34495e", "#c0392b", "#2471a3", "#1e8449"};
const char townColour[] = "#d35400";
const char wildernessColour[] = "#7d3c98";
const char sansSerif[] = "font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\"";

std::string svgStart(double width, double height) {
    std::string out;
    appendf(
        out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "%s font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
        width, height, width, height, sansSerif);
    return out;
}

// ---- the chart ----

struct Panel {
    double top, height;
    double low, high; // the values at the bottom and the top
};

struct Chart {
    std::string out;
    double left = 96, right = 850; // the plot's x extent; the legends sit right of it
    double duration;

    double x(double time) const { return left + (right - left) * time / duration; }
    static double y(const Panel& p, double value) {
        double f = (value - p.low) / (p.high - p.low);
        return p.top + p.height * (1 - std::clamp(f, 0.0, 1.0));
    }

    void frame(const Panel& p, const char* title, const char* unit) {
        appendf(
            out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
            left, p.top, right - left, p.height);
        double step = tickStep(p.high - p.low, 4);
        for (double v = ceil(p.low / step) * step; v <= p.high + 1e-9; v += step) {
            double yy = y(p, v);
            appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e3e3e3\"/>\n", left,
                    yy, right, yy);
            appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#555\">%g</text>\n",
                    left - 6, yy + 4, v);
        }
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\" fill=\"#222\">%s</text>\n", left,
                p.top - 6, title);
        appendf(out,
                "<text transform=\"translate(%.1f,%.1f) rotate(-90)\" text-anchor=\"middle\" "
                "fill=\"#555\">%s</text>\n",
                left - 50, p.top + p.height / 2, unit);
    }

    // A line through the samples, value(i) for sample i; dashed when dash is set.
    template <typename Value>
    void series(const Panel& p, const SimulationRun& run, Value value, const char* colour, double width,
                const char* dash) {
        // A point between two of the same value adds nothing to the line: most series are level for long.
        std::string points;
        const std::vector<Sample>& s = run.samples;
        for (size_t i = 0; i < s.size(); ++i) {
            double v = value(s[i]);
            if (i > 0 && i + 1 < s.size() && value(s[i - 1]) == v && value(s[i + 1]) == v) continue;
            appendf(points, "%.1f,%.1f ", x(s[i].time), y(p, v));
        }
        appendf(out,
                "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" stroke-linejoin=\"round\"%s%s%s "
                "points=\"%s\"/>\n",
                colour, width, dash ? " stroke-dasharray=\"" : "", dash ? dash : "", dash ? "\"" : "",
                points.c_str());
    }

    void level(const Panel& p, double value, const char* colour, const char* dash, const char* label) {
        double yy = y(p, value);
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
        double yy = p.top + 12 + row * 17;
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-width=\"2.5\"%s%s%s/>\n",
                right + 12, yy - 4, right + 36, yy - 4, colour, dash ? " stroke-dasharray=\"" : "",
                dash ? dash : "", dash ? "\"" : "");
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>\n", right + 42, yy, label);
    }

    // A strip that is coloured where the flag is on.
    template <typename Flag>
    void strip(double top, double height, const SimulationRun& run, Flag flag, const char* on,
               const char* off, const char* label) {
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", left, top,
                right - left, height, off);
        const std::vector<Sample>& s = run.samples;
        for (size_t i = 0; i < s.size();) {
            size_t j = i;
            while (j + 1 < s.size() && flag(s[j + 1]) == flag(s[i]))
                ++j;
            if (flag(s[i])) {
                double to = j + 1 < s.size() ? s[j + 1].time : s[j].time;
                appendf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                        x(s[i].time), top, std::max(x(to) - x(s[i].time), 0.8), height, on);
            }
            i = j + 1;
        }
        appendf(
            out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
            left, top, right - left, height);
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#222\">%s</text>\n", left - 6,
                top + height - 4, label);
    }

    void phases(const std::vector<Phase>& list, double top, double bottom, const char* fill) {
        for (const Phase& ph : list) {
            double from = std::clamp(ph.from, 0.0, duration), to = std::clamp(ph.to, 0.0, duration);
            if (to <= from) continue;
            appendf(out, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                    x(from), top, x(to) - x(from), bottom - top, fill);
        }
    }
};

} // namespace

bool writeTimeline(const std::string& path, const SimulationRun& run, std::string* error) {
    std::string out = timelineHeader;
    out += '\n';
    for (const Sample& s : run.samples) {
        appendf(out, "%.1f,%.1f,%d,%d,%d,%d,%d,%d,%d", s.time, s.fps, s.fpsCounted, s.healthy, s.worldReady,
                s.loading, s.guard, s.townRange, s.wildernessRange);
        for (int c = 0; c < categoryCount; ++c)
            appendf(out, ",%d", s.held[c]);
        appendf(out, ",%.1f,%.1f\n", s.playerX, s.playerY);
    }
    return writeText(path, out, error);
}

bool writeChart(const std::string& path, const Scenario& scenario, const SimulationRun& run,
                std::string* error) {
    const Settings& set = run.settings;
    Chart c;
    c.duration = scenario.duration;
    const double width = 1040, height = 708;
    c.out = svgStart(width, height);

    double fpsHigh = set.lowestAcceptableFps + 10.0;
    int heldHigh = 1;
    for (const Sample& s : run.samples) {
        fpsHigh = std::max({fpsHigh, s.fps, static_cast<double>(s.fpsCounted)});
        for (int k = 0; k < categoryCount; ++k)
            heldHigh = std::max(heldHigh, s.held[k]);
    }
    double rangeHigh = std::max({set.townCeiling, set.wildernessCeiling, 300}) * 1.12;
    Panel fps{72, 150, 0, ceil(fpsHigh * 1.1 / 10) * 10};
    const double healthyTop = 236, readyTop = 258, stripHeight = 16;
    Panel ranges{304, 150, 0, rangeHigh};
    Panel held{480, 150, 0, std::max(5.0, ceil(heldHigh * 1.15))};
    const double bottom = held.top + held.height;

    appendf(c.out,
            "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\">%s</text>\n",
            c.left, escaped(scenario.name).c_str());
    appendf(c.out,
            "<text x=\"%.1f\" y=\"44\" fill=\"#444\">Lowest_Acceptable_FPS %d, governor %s; deletion ranges "
            "set to "
            "%d in town, %d in the wilderness; add ranges %d, horses %d</text>\n",
            c.left, set.lowestAcceptableFps, set.governorEnabled ? "on" : "off", set.townCeiling,
            set.wildernessCeiling, set.addRange, set.horseAddRange);

    // Loading and guard phases behind everything.
    c.phases(scenario.loading, fps.top, bottom, "#e4e4e4");
    c.phases(scenario.guard, fps.top, bottom, "#eadcf5");

    // The map's moment.
    if (run.snapshot.time < scenario.duration) {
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
        fps, run, [](const Sample& s) { return s.fps; }, "#2471a3", 2, nullptr);
    c.series(
        fps, run, [](const Sample& s) { return static_cast<double>(s.fpsCounted); }, "#222", 1.2, "3,2");
    c.legend(fps, 0, "#2471a3", nullptr, "frame rate");
    c.legend(fps, 1, "#222", "3,2", "FPS line");
    c.legend(fps, 2, "#c0392b", "5,4", "lowest acceptable");

    c.strip(
        healthyTop, stripHeight, run, [](const Sample& s) { return s.healthy; }, "#58d68d", "#f5b7b1",
        "healthy");
    c.strip(
        readyTop, stripHeight, run, [](const Sample& s) { return s.worldReady; }, "#48c9b0", "#e5e5e5",
        "world ready");
    appendf(c.out,
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\"><tspan fill=\"#1e8449\">green</tspan>: yes, "
            "<tspan fill=\"#c0392b\">pink</tspan>/grey: no</text>\n",
            c.right + 12, healthyTop + 12);

    c.frame(ranges, "Live deletion ranges", "distance");
    c.level(ranges, 300, "#777", "2,3", "floor 300");
    c.level(ranges, set.townCeiling, townColour, "6,4", nullptr);
    c.level(ranges, set.wildernessCeiling, wildernessColour, "6,4", nullptr);
    c.series(
        ranges, run, [](const Sample& s) { return static_cast<double>(s.townRange); }, townColour, 2,
        nullptr);
    c.series(
        ranges, run, [](const Sample& s) { return static_cast<double>(s.wildernessRange); }, wildernessColour,
        2, nullptr);
    c.legend(ranges, 0, townColour, nullptr, "in town");
    c.legend(ranges, 1, wildernessColour, nullptr, "wilderness");
    c.legend(ranges, 2, "#888", "6,4", "as set (ceiling)");

    c.frame(held, "Held entities", "count");
    for (int k = 0; k < categoryCount; ++k) {
        c.series(
            held, run, [k](const Sample& s) { return static_cast<double>(s.held[k]); }, categoryColours[k], 2,
            nullptr);
        char label[64];
        snprintf(label, sizeof label, "%s%s", categoryNames[k], set.track[k] ? "" : " (off)");
        c.legend(held, k, categoryColours[k], nullptr, label);
    }

    // The time axis.
    double step = tickStep(scenario.duration, 10);
    for (double t = 0; t <= scenario.duration + 1e-9; t += step) {
        appendf(c.out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>\n", c.x(t),
                bottom, c.x(t), bottom + 5);
        appendf(c.out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">%g</text>\n", c.x(t),
                bottom + 18, t);
    }
    appendf(c.out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">seconds of game time</text>\n",
            (c.left + c.right) / 2, bottom + 36);
    // What the shading means.
    double ky = bottom + 58;
    appendf(
        c.out,
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"12\" fill=\"#e4e4e4\" stroke=\"#aaa\"/>"
        "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">the game is loading</text>\n"
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"12\" fill=\"#eadcf5\" stroke=\"#aaa\"/>"
        "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">guard query nonzero: nothing is held or released</text>\n",
        c.left, ky - 10, c.left + 20, ky, c.left + 190, ky - 10, c.left + 210, ky);
    c.out += "</svg>\n";
    return writeText(path, c.out, error);
}

namespace {

const char* fateColour(Fate fate) {
    switch (fate) {
    case Fate::Held:
        return "#1e8449";
    case Fate::Released:
        return "#e67e22";
    case Fate::Cleared:
        return "#c0392b";
    case Fate::NearNeverHeld:
        return "#2e86c1";
    default:
        return "#b3b6b7";
    }
}

// The entity's mark: its shape tells the category, its colour the fate.
// A hollow mark (white inside, the colour as its outline) stands for something no longer there.
void mark(std::string& out, EntityType type, double x, double y, const char* colour, bool hollow) {
    std::string paint;
    appendf(paint, "fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", hollow ? "#ffffff" : colour,
            hollow ? colour : "#333", hollow ? "1.4" : "0.6");
    const char* p = paint.c_str();
    switch (type) {
    case EntityType::Object:
        appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.2\" %s/>\n", x, y, p);
        break;
    case EntityType::Landmark:
        appendf(out, "<path d=\"M%.1f %.1fl4.5 4.5l-4.5 4.5l-4.5 -4.5z\" %s/>\n", x, y - 4.5, p);
        break;
    case EntityType::Weapon:
        appendf(out, "<path d=\"M%.1f %.1fl4 7h-8z\" %s/>\n", x, y - 4.5, p);
        break;
    case EntityType::Corpse:
        appendf(out, "<path d=\"M%.1f %.1fh2.4v2.6h2.6v2.4h-2.6v2.6h-2.4v-2.6h-2.6v-2.4h2.6z\" %s/>\n",
                x - 1.2, y - 3.8, p);
        break;
    case EntityType::Person:
        appendf(out, "<path d=\"M%.1f %.1fl4 -7h-8z\" %s/>\n", x, y + 4.5, p);
        break;
    case EntityType::Horse:
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"6.4\" height=\"6.4\" %s/>\n", x - 3.2, y - 3.2, p);
        break;
    case EntityType::Wagon:
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"11\" height=\"5.5\" rx=\"1\" %s/>\n", x - 5.5,
                y - 2.75, p);
        break;
    }
}

} // namespace

bool writeMap(const std::string& path, const Scenario& scenario, const SimulationRun& run,
              std::string* error) {
    const Snapshot& snap = run.snapshot;
    const Settings& set = run.settings;

    // Everything to show, in world units: path, towns, entities and the ranges around the player.
    double minX = snap.playerX, maxX = snap.playerX, minY = snap.playerY, maxY = snap.playerY;
    auto include = [&](double x, double y, double r) {
        minX = std::min(minX, x - r);
        maxX = std::max(maxX, x + r);
        minY = std::min(minY, y - r);
        maxY = std::max(maxY, y + r);
    };
    for (const Waypoint& w : scenario.path)
        include(w.x, w.y, 0);
    for (const TownArea& t : scenario.towns)
        include(t.x, t.y, t.radius);
    for (size_t i = 0; i < scenario.entities.size(); ++i)
        if (snap.entities[i].appeared) include(scenario.entities[i].x, scenario.entities[i].y, 0);
    double widest = std::max({set.addRange, set.horseAddRange, snap.townRange, snap.wildernessRange, 0});
    include(snap.playerX, snap.playerY, widest);
    double pad = std::max(maxX - minX, maxY - minY) * 0.04 + 10;
    minX -= pad;
    maxX += pad;
    minY -= pad;
    maxY += pad;
    if (scenario.hasMapArea) {
        minX = std::min(scenario.mapArea[0], scenario.mapArea[2]);
        maxX = std::max(scenario.mapArea[0], scenario.mapArea[2]);
        minY = std::min(scenario.mapArea[1], scenario.mapArea[3]);
        maxY = std::max(scenario.mapArea[1], scenario.mapArea[3]);
    }

    const double mapLeft = 20, mapTop = 56, mapSize = 760, legendWidth = 250;
    double scale = mapSize / std::max(maxX - minX, maxY - minY);
    double mapWidth = (maxX - minX) * scale, mapHeight = (maxY - minY) * scale;
    auto sx = [&](double x) { return mapLeft + (x - minX) * scale; };
    auto sy = [&](double y) { return mapTop + (maxY - y) * scale; }; // north up
    double width = mapLeft + std::max(mapWidth, 400.0) + legendWidth + 20;
    double height = std::max(mapTop + mapHeight + 40, 600.0);
    std::string out = svgStart(width, height);

    appendf(out,
            "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\">%s: the map at "
            "%.1f s</text>\n",
            mapLeft, escaped(scenario.name).c_str(), snap.time);
    appendf(out,
            "<text x=\"%.1f\" y=\"44\" fill=\"#444\">top-down, north up; ranges around the player as they "
            "were at "
            "that moment</text>\n",
            mapLeft);
    appendf(out,
            "<clipPath id=\"map\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n",
            mapLeft, mapTop, mapWidth, mapHeight);
    appendf(out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f6f3ea\" stroke=\"#999\"/>\n",
            mapLeft, mapTop, mapWidth, mapHeight);
    out += "<g clip-path=\"url(#map)\">\n";

    // A grid in world units.
    double step = tickStep(std::max(maxX - minX, maxY - minY), 8);
    for (double x = ceil(minX / step) * step; x <= maxX; x += step)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e6e0cf\"/>\n", sx(x),
                mapTop, sx(x), mapTop + mapHeight);
    for (double y = ceil(minY / step) * step; y <= maxY; y += step)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e6e0cf\"/>\n", mapLeft,
                sy(y), mapLeft + mapWidth, sy(y));

    for (const TownArea& t : scenario.towns) {
        appendf(out,
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#ecdcb4\" fill-opacity=\"0.8\" "
                "stroke=\"#b0925a\" "
                "stroke-width=\"1.5\"/>\n",
                sx(t.x), sy(t.y), t.radius * scale);
        appendf(out,
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"14\" font-style=\"italic\" "
                "fill=\"#7a5c2e\">%s</text>\n",
                sx(t.x), sy(t.y) - t.radius * scale - 6, escaped(t.name).c_str());
    }

    // The path: travelled solid, still to come dashed, a jump (two waypoints at one time) dotted.
    std::string done, ahead, jumps;
    auto segment = [&](std::string& into, double x1, double y1, double x2, double y2) {
        appendf(into, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", sx(x1), sy(y1), sx(x2),
                sy(y2));
    };
    for (size_t i = 1; i < scenario.path.size(); ++i) {
        const Waypoint& a = scenario.path[i - 1];
        const Waypoint& b = scenario.path[i];
        if (b.time == a.time) {
            segment(jumps, a.x, a.y, b.x, b.y);
        } else if (b.time <= snap.time) {
            segment(done, a.x, a.y, b.x, b.y);
        } else if (a.time >= snap.time) {
            segment(ahead, a.x, a.y, b.x, b.y);
        } else {
            float mx, my;
            playerPositionAt(scenario, snap.time, &mx, &my);
            segment(done, a.x, a.y, mx, my);
            segment(ahead, mx, my, b.x, b.y);
        }
    }
    appendf(out,
            "<g stroke=\"#777\" stroke-width=\"1.5\" stroke-dasharray=\"1,5\" "
            "stroke-linecap=\"round\">\n%s</g>\n",
            jumps.c_str());
    appendf(out, "<g stroke=\"#999\" stroke-width=\"2\" stroke-dasharray=\"6,5\">\n%s</g>\n", ahead.c_str());
    appendf(out, "<g stroke=\"#555\" stroke-width=\"2.5\" stroke-linecap=\"round\">\n%s</g>\n", done.c_str());

    // The entities, the never-near ones first so the others stand on top.
    const Fate drawOrder[] = {Fate::NeverNear, Fate::Cleared, Fate::NearNeverHeld, Fate::Released,
                              Fate::Held};
    int fateCount[6] = {};
    for (Fate fate : drawOrder) {
        for (size_t i = 0; i < scenario.entities.size(); ++i) {
            if (snap.entities[i].fate() != fate) continue;
            ++fateCount[static_cast<int>(fate)];
            const ScenarioEntity& e = scenario.entities[i];
            mark(out, e.type, sx(e.x), sy(e.y), fateColour(fate), fate == Fate::Cleared);
        }
    }

    // The ranges around the player at that moment.
    struct Ring {
        double radius;
        const char* colour;
        const char* dash;
        const char* label;
    } rings[] = {
        {static_cast<double>(set.addRange), "#2471a3", nullptr, "add"},
        {static_cast<double>(set.horseAddRange), "#2471a3", "3,3", "horses"},
        {static_cast<double>(snap.townRange), townColour, "8,4", "town deletion"},
        {static_cast<double>(snap.wildernessRange), wildernessColour, "8,4", "wilderness deletion"},
    };
    for (const Ring& r : rings) {
        if (r.radius <= 0) continue;
        appendf(out,
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"1.8\"%s%s%s/>\n",
                sx(snap.playerX), sy(snap.playerY), r.radius * scale, r.colour,
                r.dash ? " stroke-dasharray=\"" : "", r.dash ? r.dash : "", r.dash ? "\"" : "");
    }
    // Labels of the two deletion rings, on the ring above the player.
    appendf(
        out,
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\" fill=\"%s\">town %d</text>\n",
        sx(snap.playerX), sy(snap.playerY) - snap.townRange * scale - 4, townColour, snap.townRange);
    appendf(out,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\" fill=\"%s\">wilderness "
            "%d</text>\n",
            sx(snap.playerX), sy(snap.playerY) - snap.wildernessRange * scale - 4, wildernessColour,
            snap.wildernessRange);
    appendf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#f4d03f\" stroke=\"#111\" stroke-width=\"2\"/>\n"
            "</g>\n",
            sx(snap.playerX), sy(snap.playerY));

    // A scale bar.
    double bar = tickStep(std::max(maxX - minX, maxY - minY), 5);
    double barY = mapTop + mapHeight + 22;
    appendf(out,
            "<path d=\"M%.1f %.1fv-5h%.1fv5\" fill=\"none\" stroke=\"#333\" stroke-width=\"1.5\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#333\">%g units</text>\n",
            mapLeft, barY, bar * scale, mapLeft + bar * scale + 6, barY, bar);

    // The legend.
    double lx = mapLeft + std::max(mapWidth, 400.0) + 24, ly = mapTop + 10;
    auto heading = [&](const char* text) {
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\" fill=\"#222\">%s</text>\n", lx, ly,
                text);
        ly += 20;
    };
    heading("Fate, by colour");
    for (Fate fate : {Fate::Held, Fate::Released, Fate::Cleared, Fate::NearNeverHeld, Fate::NeverNear}) {
        appendf(out,
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>"
                "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s (%d)</text>\n",
                lx + 6, ly - 4, fate == Fate::Cleared ? "#ffffff" : fateColour(fate),
                fate == Fate::Cleared ? fateColour(fate) : "#333", fate == Fate::Cleared ? "1.4" : "0.6",
                lx + 18, ly, fateName(fate), fateCount[static_cast<int>(fate)]);
        ly += 18;
    }
    appendf(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#666\">hollow: where it was</text>\n",
            lx + 18, ly - 2);
    ly += 14;
    ly += 10;
    heading("Kind, by shape");
    const EntityType kinds[] = {EntityType::Object, EntityType::Landmark, EntityType::Weapon,
                                EntityType::Corpse, EntityType::Horse,    EntityType::Wagon,
                                EntityType::Person};
    const char* kindLabels[] = {"object",         "landmark (sign)", "weapon",         "corpse",
                                "horse (living)", "wagon",           "person (living)"};
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
        mark(out, kinds[k], lx + 6, ly - 4, "#888", false);
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>\n", lx + 18, ly, kindLabels[k]);
        ly += 18;
    }
    ly += 10;
    heading("Around the player");
    appendf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"#f4d03f\" stroke=\"#111\" stroke-width=\"2\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">the player</text>\n",
            lx + 6, ly - 4, lx + 18, ly);
    ly += 18;
    for (const Ring& r : rings) {
        appendf(
            out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"%s%s%s/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s range %.0f</text>\n",
            lx, ly - 4, lx + 14, ly - 4, r.colour, r.dash ? " stroke-dasharray=\"" : "", r.dash ? r.dash : "",
            r.dash ? "\"" : "", lx + 18, ly, r.label, r.radius);
        ly += 18;
    }
    appendf(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\" stroke-width=\"2.5\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">path so far</text>\n",
            lx, ly - 4, lx + 14, ly - 4, lx + 18, ly);
    ly += 18;
    appendf(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\" stroke-width=\"2\" "
            "stroke-dasharray=\"4,3\"/><text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">path to come</text>\n",
            lx, ly - 4, lx + 14, ly - 4, lx + 18, ly);
    ly += 18;
    if (!jumps.empty()) {
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#777\" stroke-width=\"1.5\" "
                "stroke-dasharray=\"1,5\" stroke-linecap=\"round\"/><text x=\"%.1f\" y=\"%.1f\" "
                "fill=\"#222\">a jump "
                "(fast travel)</text>\n",
                lx, ly - 4, lx + 14, ly - 4, lx + 18, ly);
        ly += 18;
    }
    appendf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#ecdcb4\" stroke=\"#b0925a\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#222\">town</text>\n",
            lx + 6, ly - 4, lx + 18, ly);

    out += "</svg>\n";
    return writeText(path, out, error);
}

} // namespace tarrowsim
