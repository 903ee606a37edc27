// The chart and the map as a reader meets them: what they draw must be what the run did, their keys
// must match what is drawn, and nothing may fall outside the frame or the picture.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>

#include "chart.h"
#include "map.h"
#include "scenario_runs.h"
#include "sim/whole_file.h"
#include "svg.h"

using namespace tarrowsim;

namespace {

// The run as the chart and the map show it: with the map where the scenario puts it.
SimulationRun pictured(const Scenario& scenario, const std::string& settings = "") {
    return runOf(scenario, settings, scenario.mapAt);
}

// The first element with this id, whole.
std::string element(const std::string& svg, const std::string& id) {
    size_t at = svg.find("id=\"" + id + "\"");
    if (at == std::string::npos) return "";
    size_t from = svg.rfind('<', at);
    return svg.substr(from, svg.find('>', at) + 1 - from);
}

// The markup of the group with this id.
std::string group(const std::string& svg, const std::string& id) {
    size_t at = svg.find("<g id=\"" + id + "\"");
    if (at == std::string::npos) return "";
    return svg.substr(at, svg.find("</g>", at) - at);
}

double attribute(const std::string& tag, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(tag, m, std::regex(" " + name + "=\"([-0-9.]+)\""))) {
        ADD_FAILURE() << "no " << name << " in " << tag;
        return 0;
    }
    return atof(m[1].str().c_str());
}

std::vector<std::pair<double, double>> polylinePoints(const std::string& tag) {
    std::vector<std::pair<double, double>> points;
    std::smatch m;
    if (!std::regex_search(tag, m, std::regex("points=\"([^\"]*)\""))) return points;
    std::string list = m[1];
    std::regex pair("([-0-9.]+),([-0-9.]+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), pair); it != std::sregex_iterator(); ++it)
        points.push_back({atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str())});
    return points;
}

std::set<std::string> fills(const std::string& markup) {
    std::set<std::string> found;
    std::regex fill("fill=\"(#[0-9a-f]{6})\"");
    for (auto it = std::sregex_iterator(markup.begin(), markup.end(), fill); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

struct Text {
    double x, y;
    std::string text;
};
std::vector<Text> texts(const std::string& svg, const std::string& cls) {
    std::vector<Text> found;
    std::regex tag("<text class=\"" + cls + "\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it)
        found.push_back({atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str()), (*it)[3]});
    return found;
}

// A run with a loading screen, a drop in frame rate and a good stretch: every strip takes both values.
const char busyRun[] = "duration 40\nloading 0 3\nfps 0 60\nfps 15 60\nfps 15 20\nfps 25 20\nfps 25 60\n"
                       "path 0 0 0\npath 40 400 0\nalong-path weapon 10 20\n";

TEST(TarrowSimChart, TheFpsLineStartsAtThePluginsFirstCount) {
    Scenario scenario = scenarioFrom(busyRun);
    SimulationRun run = pictured(scenario);
    size_t first = 0;
    while (run.samples[first].fpsCounted == 0)
        ++first;
    ASSERT_GT(first, 0u) << "the run must have samples before the first count for this to show anything";

    std::string svg = chartSvg(scenario, run);
    std::vector<std::pair<double, double>> points = polylinePoints(element(svg, "fps-counted"));
    ASSERT_FALSE(points.empty());
    const double left = 96, right = 850, zeroY = 72 + 150; // the plot's extent; 0 fps at the panel's foot
    EXPECT_NEAR(points.front().first, left + (right - left) * run.samples[first].time / scenario.duration,
                0.06);
    for (const auto& p : points)
        EXPECT_LT(p.second, zeroY - 1) << "a point at 0 fps, at x " << p.first;
    // The scenario's own frame rate is drawn from the start.
    EXPECT_NEAR(polylinePoints(element(svg, "fps")).front().first, left, 0.06);
}

TEST(TarrowSimChart, EachStripsKeyShowsTheColoursOfItsStrip) {
    Scenario scenario = scenarioFrom(busyRun);
    std::string svg = chartSvg(scenario, pictured(scenario));
    for (const char* strip : {"healthy", "world-ready"}) {
        std::set<std::string> drawn = fills(group(svg, strip)),
                              key = fills(group(svg, std::string(strip) + "-key"));
        EXPECT_GE(drawn.size(), 2u) << strip << ": the run should show it on and off";
        EXPECT_TRUE(std::includes(key.begin(), key.end(), drawn.begin(), drawn.end())) << strip;
        EXPECT_EQ(key.size(), std::string(strip) == "healthy" ? 3u : 2u) << strip << ": yes, no (and lapse)";
    }
}

// Two runs of one ride with two settings files, charted on shared scales: the axes' numbers agree.
TEST(TarrowSimChart, TwoRunsShareTheirScales) {
    Scenario scenario = scenarioFrom(busyRun);
    SimulationRun a = pictured(scenario);
    SimulationRun b = pictured(
        scenario, "[RANGE]\nDeletion_Range_Wilderness=2000\n[PERFORMANCE]\nLowest_Acceptable_FPS=90\n");
    auto ticks = [](const std::string& svg) {
        std::string numbers;
        std::regex tick("text-anchor=\"end\" fill=\"#555\">([-0-9.]+)<");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator(); ++it)
            numbers += (*it)[1].str() + " ";
        return numbers;
    };
    EXPECT_NE(ticks(chartSvg(scenario, a)), ticks(chartSvg(scenario, b)));
    EXPECT_EQ(ticks(chartSvg(scenario, a, &b)), ticks(chartSvg(scenario, b, &a)));
}

// With nothing held, every category's line is at 0: each must still be seen, so no two at one height.
TEST(TarrowSimChart, LinesAtOneHeldCountStayApart) {
    Scenario scenario = scenarioFrom("duration 10\n");
    std::string svg = chartSvg(scenario, pictured(scenario));
    std::set<double> heights;
    for (int k = 0; k < categoryCount; ++k) {
        std::vector<std::pair<double, double>> points =
            polylinePoints(element(svg, std::string("held-") + categoryRows[k].name));
        ASSERT_FALSE(points.empty()) << categoryRows[k].name;
        heights.insert(points.front().second);
        EXPECT_LE(points.front().second, 480 + 150 - 1) << categoryRows[k].name << " lies on the frame";
    }
    EXPECT_EQ(heights.size(), static_cast<size_t>(categoryCount));
}

TEST(TarrowSimMap, TownsAreDrawnOnlyWhereTheScenarioHasThem) {
    for (bool withTown : {false, true}) {
        SCOPED_TRACE(withTown ? "a town" : "no town");
        Scenario scenario = scenarioFrom(std::string("duration 5\npath 0 0 0\npath 5 100 0\n") +
                                         (withTown ? "town Here 0 0 80\n" : ""));
        std::string svg = mapSvg(scenario, pictured(scenario));
        EXPECT_EQ(svg.find("class=\"town\"") != std::string::npos, withTown);
        EXPECT_EQ(svg.find("id=\"legend-town\"") != std::string::npos, withTown);
        EXPECT_EQ(svg.find("town deletion") != std::string::npos, withTown);
        EXPECT_EQ(svg.find(">town 300<") != std::string::npos, withTown);
    }
}

// The rings' labels stay inside the map's frame, however the map is cut; the cases put the player
// near the frame's edges, where the top of a ring lies outside it.
TEST(TarrowSimMap, RingLabelsStayInsideTheFrame) {
    const struct {
        const char* name;
        std::string text;
        size_t labels; // how many of the two deletion rings can be labelled
    } cases[] = {
        {"the shootout, cut to the camp", "", 1},
        {"player at the top edge", "duration 2\ntown T 0 0 50\nmap-area -700 -700 700 10\n", 2},
        {"player in a corner", "duration 2\ntown T 0 0 50\nmap-area -10 -10 900 900\n", 2},
        {"rings larger than the map", "duration 2\ntown T 0 0 50\nmap-area -100 -100 100 100\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario;
        std::string error;
        if (c.text.empty())
            ASSERT_TRUE(loadScenario(sourceDir + "/scenarios/shootout.scn", &scenario, &error));
        else
            scenario = scenarioFrom(c.text);
        std::string svg = mapSvg(scenario, pictured(scenario));
        std::string frame = element(svg, "map-frame");
        double left = attribute(frame, "x"), top = attribute(frame, "y");
        double right = left + attribute(frame, "width"), bottom = top + attribute(frame, "height");
        std::vector<Text> labels = texts(svg, "ring-label");
        EXPECT_EQ(labels.size(), c.labels);
        for (const Text& label : labels) {
            double half = textWidth(label.text, 11) / 2;
            EXPECT_GE(label.x - half, left) << label.text;
            EXPECT_LE(label.x + half, right) << label.text;
            EXPECT_GE(label.y - 11, top) << label.text;
            EXPECT_LE(label.y, bottom) << label.text;
        }
    }
}

// A wide map has its legend under it, with no tall empty band beside; a square one beside it.
TEST(TarrowSimMap, AWideMapHasItsLegendBelow) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "square");
        Scenario scenario =
            scenarioFrom(std::string("duration 2\npath 0 0 0\n") +
                         (wide ? "map-area -1500 -200 1500 200\n" : "map-area -800 -800 800 800\n"));
        std::string svg = mapSvg(scenario, pictured(scenario));
        std::string frame = element(svg, "map-frame");
        double bottom = attribute(frame, "y") + attribute(frame, "height");
        double right = attribute(frame, "x") + attribute(frame, "width");
        std::vector<Text> legend = texts(svg, "legend");
        ASSERT_FALSE(legend.empty());
        for (const Text& line : legend)
            EXPECT_EQ(wide ? line.y > bottom : line.x > right, true) << line.text;
        double height = atof(svg.substr(svg.find("height=\"") + 8).c_str());
        if (wide) {
            EXPECT_LT(height - bottom, 240) << "the picture ends soon after its legend";
        }
    }
}

// A ring's label stands clear of a town's name where the ring passes through it.
TEST(TarrowSimMap, RingLabelsStayClearOfTownNames) {
    Scenario scenario = scenarioFrom("duration 2\npath 0 0 0\ntown Near 0 0 100\ntown Rhodes 0 560 30\n");
    std::string svg = mapSvg(scenario, pictured(scenario));
    std::vector<Text> names = texts(svg, "town-name"), labels = texts(svg, "ring-label");
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    for (const Text& label : labels) {
        double half = textWidth(label.text, 11) / 2;
        for (const Text& name : names) {
            double nameHalf = textWidth(name.text, 14) / 2;
            bool apart = label.x + half <= name.x - nameHalf || name.x + nameHalf <= label.x - half ||
                         label.y <= name.y - 14 || name.y <= label.y - 11;
            EXPECT_TRUE(apart) << label.text << " at " << label.x << "," << label.y << " over " << name.text;
        }
    }
}

// The legend counts every entity of the scenario, those still to come too, and its lines fit in
// the picture however long their numbers are.
TEST(TarrowSimMap, TheLegendCountsEverythingAndFitsItsValues) {
    Scenario scenario = scenarioFrom("duration 10\nmap-at 5\npath 0 0 0\npath 10 200 0\n"
                                     "scatter weapon 30 0 -20 200 20\nscatter corpse 12 0 -20 200 20 at 8\n");
    SimulationRun run = pictured(scenario, "[RANGE]\nAdd_To_Tracking_Range=123456789\n"
                                           "Add_To_Tracking_Range_Living_Horses=-2000000000\n"
                                           "Deletion_Range_Wilderness=2147483647\n");
    std::string svg = mapSvg(scenario, run);
    int counted = 0;
    bool notThereYet = false;
    std::regex count("\\((\\d+)\\)$");
    for (const Text& line : texts(svg, "legend")) {
        std::smatch m;
        if (std::regex_search(line.text, m, count)) counted += atoi(m[1].str().c_str());
        notThereYet = notThereYet || line.text == "not there yet (12)";
    }
    EXPECT_EQ(counted, 42);
    EXPECT_TRUE(notThereYet);

    double width = attribute(svg.substr(svg.find("<svg")), "width");
    std::vector<Text> legend = texts(svg, "legend");
    ASSERT_FALSE(legend.empty());
    bool sawLongest = false;
    for (const Text& line : legend) {
        EXPECT_LE(line.x + textWidth(line.text), width) << line.text;
        sawLongest = sawLongest || line.text == "deletion range 2147483647";
    }
    EXPECT_TRUE(sawLongest);
}

} // namespace

namespace {

// The pictures of docs/ are what tarrow-sim draws now of town-and-trail.scn on the defaults, byte for
// byte: `make pictures` draws them again after a change that moves them.
TEST(TarrowSimPictures, TheDocsPicturesAreWhatTarrowSimDrawsNow) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(loadScenario(sourceDir + "/scenarios/town-and-trail.scn", &scenario, &error)) << error;
    SimulationRun run = pictured(scenario);
    std::string chart, map;
    ASSERT_TRUE(sim::readWholeFile(sourceDir + "/docs/town-and-trail-chart.svg", &chart));
    ASSERT_TRUE(sim::readWholeFile(sourceDir + "/docs/town-and-trail-map.svg", &map));
    EXPECT_TRUE(chart == chartSvg(scenario, run)) << "docs/town-and-trail-chart.svg is stale: make pictures";
    EXPECT_TRUE(map == mapSvg(scenario, run)) << "docs/town-and-trail-map.svg is stale: make pictures";
}

} // namespace
