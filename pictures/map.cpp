/*
 * Draws one moment of a run as a single SVG text and writes it to a file. mapSvg first finds the
 * box of world coordinates to show, then measures the legend's lines to fix the layout, and only
 * then appends the drawing from bottom to top: grid, towns, path, entities, rings, player, labels,
 * scale bar and legend. Since SVG paints in document order, the order of the calls is the order of
 * the layers. Placements and the snapshot's things are matched by index throughout, and two small
 * functions turn world units into pixels.
 */
#include "map.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "palette.h"
#include "svg.h"
#include "words.h"

namespace tarrowsim {

using player::ThingKind;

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
void mark(std::string& out, ThingKind kind, double x, double y, const char* colour, bool hollow) {
    std::string paint;
    appendf(paint, "fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"", hollow ? "#ffffff" : colour,
            hollow ? colour : "#333", hollow ? "1.4" : "0.6");
    const char* p = paint.c_str();
    // The start points are offset so that the marks sit around (x, y). The corpse's cross, for
    // one, starts at y - 3.8 and is 2.6 + 2.4 + 2.6 = 7.6 high, so it reaches down to y + 3.8.
    switch (kind) {
    case ThingKind::LooseObject:
        appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.2\" %s/>\n", x, y, p);
        break;
    case ThingKind::Landmark:
        appendf(out, "<path d=\"M%.1f %.1fl4.5 4.5l-4.5 4.5l-4.5 -4.5z\" %s/>\n", x, y - 4.5, p);
        break;
    case ThingKind::Weapon:
        appendf(out, "<path d=\"M%.1f %.1fl4 7h-8z\" %s/>\n", x, y - 4.5, p);
        break;
    case ThingKind::Corpse:
        appendf(out, "<path d=\"M%.1f %.1fh2.4v2.6h2.6v2.4h-2.6v2.6h-2.4v-2.6h-2.6v-2.4h2.6z\" %s/>\n",
                x - 1.2, y - 3.8, p);
        break;
    case ThingKind::Person:
        appendf(out, "<path d=\"M%.1f %.1fl4 -7h-8z\" %s/>\n", x, y + 4.5, p);
        break;
    case ThingKind::Horse:
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"6.4\" height=\"6.4\" %s/>\n", x - 3.2, y - 3.2, p);
        break;
    case ThingKind::Wagon:
        appendf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"11\" height=\"5.5\" rx=\"1\" %s/>\n", x - 5.5,
                y - 2.75, p);
        break;
    case ThingKind::PlayersHorse: // never an entity of a scenario
    case ThingKind::Count:
        break;
    }
}

// A ring around the player at that moment.
struct Ring {
    // In world units; a ring of zero or less is left off the map but keeps its line in the legend.
    double radius;
    const char* colour;
    const char* dash;
    const char* label;  // in the legend, before the range
    const char* onRing; // written on the ring, before the range; null: nothing written
};

// Where a ring's label fits inside the frame: on the ring, as near its top as it can. False when no such
// place is inside the frame (a ring that reaches beyond the frame all round), and then the legend alone gives
// the range.
// A box of text on the picture, to keep labels apart.
struct Box {
    double left, top, right, bottom;
    bool overlaps(const Box& o) const {
        // Strict comparisons: boxes that only share an edge do not overlap.
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Tries 360 places on the ring and takes the first whose text box is clear of the taken ones and
// lies inside the frame. All lengths are pixels. x and y are written only on success, so the
// caller must not read them after false.
bool ringLabelPlace(double cx, double cy, double r, double halfWidth, double left, double top, double right,
                    double bottom, const std::vector<Box>& taken, double* x, double* y) {
    // Every degree, the top of the ring first, then alternately either side of it.
    for (int i = 0; i < 360; ++i) {
        int degrees = (i + 1) / 2;                  // whole degrees from the top: 0, 1, 1, 2, 2, ...
        // Odd i goes left of the top and even i right: i = 1 gives 91, i = 2 gives 89, and i = 359
        // gives 270, the bottom, so no degree is tried twice.
        double a = 90 + degrees * (i % 2 ? 1 : -1); // counterclockwise from east
        double px = cx + r * cos(a * M_PI / 180), py = cy - r * sin(a * M_PI / 180);
        double baseline = py - 4; // the text sits on the ring
        // 11 pixels above the baseline and 2 below. mapSvg draws these labels at font size 11 and
        // records them as taken with the same margins, so all of these must change together.
        Box box{px - halfWidth, baseline - 11, px + halfWidth, baseline + 2};
        bool free = std::none_of(taken.begin(), taken.end(), [&](const Box& b) { return b.overlaps(box); });
        if (free && px - halfWidth >= left + 2 && px + halfWidth <= right - 2 && baseline - 11 >= top + 2 &&
            baseline <= bottom - 2) {
            *x = px;
            *y = baseline;
            return true;
        }
    }
    return false;
}

} // namespace

// Needs an entry in snap.things for each placement, in the same order, as both are read with one
// index. The picture's height depends on where the legend ends, so the body is gathered in out and
// the opening tag is put in front of it at the return.
std::string mapSvg(const Scenario& scenario, const SimulationRun& run) {
    const Snapshot& snap = run.snapshot;
    const SharedState& set = run.settings;
    const bool hasTowns = !scenario.towns.empty();

    // Everything to show, in world units: path, towns, entities and the ranges around the player.
    double minX = snap.playerX, maxX = snap.playerX, minY = snap.playerY, maxY = snap.playerY;
    auto include = [&](double x, double y, double r) {
        minX = std::min(minX, x - r);
        maxX = std::max(maxX, x + r);
        minY = std::min(minY, y - r);
        maxY = std::max(maxY, y + r);
    };
    for (const sim::Waypoint& w : scenario.path)
        include(w.x, w.y, 0);
    for (const player::TownArea& t : scenario.towns)
        include(t.x, t.y, t.radius);
    for (size_t i = 0; i < scenario.placements.size(); ++i)
        if (snap.things[i].appeared) include(scenario.placements[i].x, scenario.placements[i].y, 0);
    // The town range counts only when there are towns, since only then is its ring drawn. The 0
    // keeps the radius from going negative.
    double widest =
        std::max({set.addRange, set.horseAddRange, hasTowns ? snap.townRange : 0, snap.wildernessRange, 0});
    include(snap.playerX, snap.playerY, widest);
    // 4% of the longer side plus 10 units: a box 1000 across gets 50 on each side. The fixed 10
    // keeps the box from having no size when everything lies on one point, which would make the
    // scale below divide by zero.
    double pad = std::max(maxX - minX, maxY - minY) * 0.04 + 10;
    minX -= pad;
    maxX += pad;
    minY -= pad;
    maxY += pad;
    // A map area given by the scenario replaces the computed box, without padding. Its two corners
    // may come in either order, and what lies outside is cut off by the clip path.
    if (scenario.hasMapArea) {
        minX = std::min(scenario.mapArea[0], scenario.mapArea[2]);
        maxX = std::max(scenario.mapArea[0], scenario.mapArea[2]);
        minY = std::min(scenario.mapArea[1], scenario.mapArea[3]);
        maxY = std::max(scenario.mapArea[1], scenario.mapArea[3]);
    }

    // The rings, and the legend's lines, whose longest decides the legend's width.
    std::vector<Ring> rings = {
        {static_cast<double>(set.addRange), "#2471a3", nullptr, "add range", nullptr},
        {static_cast<double>(set.horseAddRange), "#2471a3", "3,3", "horses' add range", nullptr},
    };
    // The order here is also the order in which labels are placed, so the town's label gets the
    // first choice and the wilderness label has to avoid it. The legend lists the rings in this
    // order too.
    if (hasTowns)
        rings.push_back(
            {static_cast<double>(snap.townRange), townColour, "8,4", "town deletion range", "town"});
    rings.push_back({static_cast<double>(snap.wildernessRange), wildernessColour, "8,4",
                     hasTowns ? "wilderness deletion range" : "deletion range",
                     hasTowns ? "wilderness" : "deletion"});

    // The legend's order; fateLabels is filled in the same order and later read with the same
    // index.
    const Fate legendFates[] = {Fate::Held,          Fate::Released,  Fate::Cleared,
                                Fate::NearNeverHeld, Fate::NeverNear, Fate::NotYetThere};
    int fateCount[player::fateCount] = {};
    for (const ThingRun& story : snap.things)
        ++fateCount[static_cast<int>(story.fate())];
    std::vector<std::string> fateLabels, ringLabels;
    for (Fate fate : legendFates) {
        char label[96];
        snprintf(label, sizeof label, "%s (%d)", fateWord(fate), fateCount[static_cast<int>(fate)]);
        fateLabels.push_back(label);
    }
    for (const Ring& r : rings) {
        char label[96];
        snprintf(label, sizeof label, "%s %.0f", r.label, r.radius);
        ringLabels.push_back(label);
    }
    char heading[96];
    snprintf(heading, sizeof heading, "Fate, by colour: %zu in all", scenario.placements.size());
    // The 18 is the indent that entry() leaves for the mark, so both must change together.
    // Headings start without an indent, so the heading is measured as it is.
    double legendText = textWidth(heading);
    for (const std::vector<std::string>* list : {&fateLabels, &ringLabels})
        for (const std::string& label : *list)
            legendText = std::max(legendText, 18 + textWidth(label));

    const double mapLeft = 20, mapTop = 56, mapSize = 760;
    const double legendWidth = std::max(230.0, legendText + 10);
    // One scale for both axes, so circles stay round, with the longer side filling 760 pixels. A
    // box of 2000 by 1000 units gives 0.38 and a map of 760 by 380; since 760 is more than 380 *
    // 1.5 = 570, its legend goes below.
    double scale = mapSize / std::max(maxX - minX, maxY - minY);
    double mapWidth = (maxX - minX) * scale, mapHeight = (maxY - minY) * scale;
    auto sx = [&](double x) { return mapLeft + (x - minX) * scale; };
    auto sy = [&](double y) { return mapTop + (maxY - y) * scale; }; // north up
    // A wide map has its legend below it, its three groups side by side, so that no empty band
    // is left under the map beside a tall legend.
    const bool legendBelow = mapWidth > mapHeight * 1.5;
    // Beside the map, the legend starts 24 pixels after max(mapWidth, 400), the same sum that lx
    // uses further down; if one changes alone, the legend runs out of the picture or leaves a gap.
    double width = legendBelow ? mapLeft + std::max(mapWidth, 3 * legendWidth) + 24
                               : mapLeft + std::max(mapWidth, 400.0) + legendWidth + 24;
    std::string out; // the picture's body; its size is known once the legend is written

    appendf(out,
            "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\">%s: the map at "
            "%.1f s</text>\n",
            mapLeft, escaped(scenario.name).c_str(), snap.time);
    appendf(out,
            "<text x=\"%.1f\" y=\"44\" fill=\"#444\">top-down, north up; ranges around the player as they "
            "were at that moment</text>\n",
            mapLeft);
    appendf(out,
            "<clipPath id=\"map\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n",
            mapLeft, mapTop, mapWidth, mapHeight);
    appendf(out,
            "<rect id=\"map-frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f6f3ea\" "
            "stroke=\"#999\"/>\n",
            mapLeft, mapTop, mapWidth, mapHeight);
    // Everything up to the player's dot is cut at the frame; the group is closed in the text that
    // draws the dot.
    out += "<g clip-path=\"url(#map)\">\n";

    // A grid in world units.
    double step = tickStep(std::max(maxX - minX, maxY - minY), 8);
    // Starts at the first multiple of step inside the box: with minX = -130 and step = 100,
    // ceil(-1.3) * 100 = -100.
    for (double x = ceil(minX / step) * step; x <= maxX; x += step)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e6e0cf\"/>\n", sx(x),
                mapTop, sx(x), mapTop + mapHeight);
    for (double y = ceil(minY / step) * step; y <= maxY; y += step)
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e6e0cf\"/>\n", mapLeft,
                sy(y), mapLeft + mapWidth, sy(y));

    std::vector<Box> taken; // the towns' names, and the ring labels as they are placed
    for (const player::TownArea& t : scenario.towns) {
        double nameX = sx(t.x), nameY = sy(t.y) - t.radius * scale - 6, half = textWidth(t.name, 14) / 2;
        taken.push_back({nameX - half - 3, nameY - 15, nameX + half + 3, nameY + 4});
        appendf(
            out,
            "<circle class=\"town\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#ecdcb4\" fill-opacity=\"0.8\" "
            "stroke=\"#b0925a\" stroke-width=\"1.5\"/>\n",
            sx(t.x), sy(t.y), t.radius * scale);
        appendf(out,
                "<text class=\"town-name\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"14\" "
                "font-style=\"italic\" "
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
        const sim::Waypoint& a = scenario.path[i - 1];
        const sim::Waypoint& b = scenario.path[i];
        // Tested first, because a jump would otherwise pass one of the time tests below and be
        // drawn as travelled or still to come. A jump is dotted whether it is past or not.
        if (b.time == a.time) {
            segment(jumps, a.x, a.y, b.x, b.y);
        } else if (b.time <= snap.time) {
            segment(done, a.x, a.y, b.x, b.y);
        } else if (a.time >= snap.time) {
            segment(ahead, a.x, a.y, b.x, b.y);
        } else {
            // The leg under way is split where the path stands at this moment: a leg from 10 s to
            // 20 s seen at 14 s is solid up to the position at 14 s and dashed from there.
            Vector3 at = sim::pathPosition(scenario.path, snap.time);
            float mx = at.x, my = at.y;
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
    // One pass for each fate gives the layering. Fate::NotYetThere is not in the list, so things
    // with that fate get no mark and show only as a count in the legend.
    for (Fate fate : drawOrder) {
        for (size_t i = 0; i < scenario.placements.size(); ++i) {
            if (snap.things[i].fate() != fate) continue;
            const player::Placement& e = scenario.placements[i];
            mark(out, e.kind, sx(e.x), sy(e.y), fateColour(fate), fate == Fate::Cleared);
        }
    }

    for (const Ring& r : rings) {
        if (r.radius <= 0) continue;
        appendf(out,
                "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"1.8\"%s/>\n",
                sx(snap.playerX), sy(snap.playerY), r.radius * scale, r.colour,
                dashAttribute(r.dash).c_str());
    }
    // Drawn after the rings so that they do not cross it. The closing tag ends the clipped group,
    // so the labels that follow are no longer cut at the frame.
    appendf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#f4d03f\" stroke=\"#111\" stroke-width=\"2\"/>\n"
            "</g>\n",
            sx(snap.playerX), sy(snap.playerY));
    // The deletion rings' labels, on their rings where they fit inside the frame.
    for (const Ring& r : rings) {
        if (!r.onRing || r.radius <= 0) continue;
        char text[64];
        snprintf(text, sizeof text, "%s %.0f", r.onRing, r.radius);
        double lx, ly;
        if (ringLabelPlace(sx(snap.playerX), sy(snap.playerY), r.radius * scale, textWidth(text, 11) / 2,
                           mapLeft, mapTop, mapLeft + mapWidth, mapTop + mapHeight, taken, &lx, &ly)) {
            double half = textWidth(text, 11) / 2;
            taken.push_back({lx - half, ly - 11, lx + half, ly + 2});
            appendf(
                out,
                "<text class=\"ring-label\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\" "
                "fill=\"%s\">%s</text>\n",
                lx, ly, r.colour, text);
        }
    }

    // A scale bar.
    double bar = tickStep(std::max(maxX - minX, maxY - minY), 5);
    double barY = mapTop + mapHeight + 22;
    appendf(out,
            "<path d=\"M%.1f %.1fv-5h%.1fv5\" fill=\"none\" stroke=\"#333\" stroke-width=\"1.5\"/>"
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#333\">%g world units</text>\n",
            mapLeft, barY, bar * scale, mapLeft + bar * scale + 6, barY, bar);

    // The legend.
    const double legendTop = legendBelow ? mapTop + mapHeight + 56 : mapTop + 10;
    // lx and ly are the legend's cursor, moved by the three lambdas below. A mark has to be drawn
    // before the entry() that belongs to it, because entry() writes at ly and then steps 18 down.
    double lx = legendBelow ? mapLeft : mapLeft + std::max(mapWidth, 400.0) + 24, ly = legendTop;
    double legendBottom = ly;
    // Below the map a new group starts a new column at the top; beside it, the group starts 10
    // pixels further down. legendBottom keeps the lowest point of the finished columns, as ly
    // jumps back up.
    auto nextGroup = [&] {
        legendBottom = std::max(legendBottom, ly);
        if (legendBelow) {
            lx += legendWidth;
            ly = legendTop;
        } else {
            ly += 10;
        }
    };
    auto headingLine = [&](const char* text) {
        appendf(out,
                "<text class=\"legend\" x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\" fill=\"#222\">%s</text>\n",
                lx, ly, text);
        ly += 20;
    };
    auto entry = [&](const std::string& text) {
        appendf(out, "<text class=\"legend\" x=\"%.1f\" y=\"%.1f\" fill=\"#222\">%s</text>\n", lx + 18, ly,
                escaped(text).c_str());
        ly += 18;
    };
    headingLine(heading);
    for (size_t f = 0; f < sizeof legendFates / sizeof legendFates[0]; ++f) {
        Fate fate = legendFates[f];
        // No mark for Fate::NotYetThere, since the map shows none either.
        if (fate != Fate::NotYetThere)
            appendf(out,
                    "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>",
                    lx + 6, ly - 4, fate == Fate::Cleared ? "#ffffff" : fateColour(fate),
                    fate == Fate::Cleared ? fateColour(fate) : "#333", fate == Fate::Cleared ? "1.4" : "0.6");
        entry(fateLabels[f]);
        if (fate == Fate::Cleared) {
            appendf(out,
                    "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#666\">drawn hollow, where it "
                    "was</text>\n",
                    lx + 18, ly - 4);
            ly += 14;
        }
    }
    nextGroup();
    headingLine("Kind, by shape");
    const ThingKind kinds[] = {ThingKind::LooseObject, ThingKind::Landmark, ThingKind::Weapon,
                               ThingKind::Corpse,      ThingKind::Horse,    ThingKind::Wagon,
                               ThingKind::Person};
    const char* kindLabels[] = {"object",         "landmark (sign)", "weapon",         "corpse",
                                "horse (living)", "wagon",           "person (living)"};
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
        mark(out, kinds[k], lx + 6, ly - 4, "#888", false);
        entry(kindLabels[k]);
    }
    nextGroup();
    headingLine("Around the player");
    appendf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"#f4d03f\" stroke=\"#111\" stroke-width=\"2\"/>",
            lx + 6, ly - 4);
    entry("the player");
    for (size_t i = 0; i < rings.size(); ++i) {
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"%s/>",
                lx, ly - 4, lx + 14, ly - 4, rings[i].colour, dashAttribute(rings[i].dash).c_str());
        entry(ringLabels[i]);
    }
    appendf(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\" stroke-width=\"2.5\"/>",
            lx, ly - 4, lx + 14, ly - 4);
    entry("path so far");
    appendf(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\" stroke-width=\"2\" "
            "stroke-dasharray=\"4,3\"/>",
            lx, ly - 4, lx + 14, ly - 4);
    entry("path to come");
    // jumps holds text only if the path has a jump, so the legend explains dotted lines only when
    // there are some.
    if (!jumps.empty()) {
        appendf(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#777\" stroke-width=\"1.5\" "
                "stroke-dasharray=\"1,5\" stroke-linecap=\"round\"/>",
                lx, ly - 4, lx + 14, ly - 4);
        entry("a jump (fast travel)");
    }
    if (hasTowns) {
        appendf(out,
                "<circle id=\"legend-town\" cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#ecdcb4\" "
                "stroke=\"#b0925a\"/>",
                lx + 6, ly - 4);
        entry("town");
    }

    // The last group is not followed by nextGroup(), so its end is taken in here.
    legendBottom = std::max(legendBottom, ly);
    // Room for the scale bar 22 pixels under the map, for the longest legend column, and at least
    // 600 when the legend stands beside the map.
    double height = std::max({mapTop + mapHeight + 40, legendBottom + 10, legendBelow ? 0.0 : 600.0});
    return svgStart(width, height) + out + "</svg>\n";
}

bool writeMap(const std::string& path, const Scenario& scenario, const SimulationRun& run,
              std::string* error) {
    return writeText(path, mapSvg(scenario, run), error);
}

} // namespace tarrowsim
