// The figures that the player's guide and the shipped INI state, read out of those files and
// measured again here with tarrow-sim's runs: how fast the deletion ranges move at common frame
// rates, and the three delays. A figure that is off by more than its own rounding fails.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>

#include "check.h"
#include "scenario_runs.h"
#include "sim/whole_file.h"

using namespace tarrowsim;

namespace {

// The file's text with CRLF read as LF.
std::string textOf(const std::string& path) {
    std::string bytes, text;
    EXPECT_TRUE(sim::readWholeFile(path, &bytes)) << path;
    for (char c : bytes)
        if (c != '\r') text += c;
    return text;
}

// A figure as written, and how far from the measured value its rounding allows it to be: half a unit
// of its last digit, and a hundredth for the measurement itself.
struct Figure {
    double value;
    double tolerance;
};
Figure figure(const std::string& written) {
    size_t point = written.find('.');
    int decimals = point == std::string::npos ? 0 : static_cast<int>(written.size() - point - 1);
    return {atof(written.c_str()), 0.5 * pow(10, -decimals) + 0.01};
}

// The figures of the first match of pattern in text; a failure when the text no longer says it. A space
// in the pattern stands for any run of spaces and line ends, so a sentence may wrap anywhere.
std::vector<Figure> figuresIn(const std::string& text, std::string pattern, const char* file) {
    for (size_t at = 0; (at = pattern.find(' ', at)) != std::string::npos; at += 3)
        pattern.replace(at, 1, "\\s+");
    std::smatch m;
    std::vector<Figure> figures;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << file << " no longer says /" << pattern << "/";
        return figures;
    }
    for (size_t i = 1; i < m.size(); ++i)
        figures.push_back(figure(m[i]));
    return figures;
}

#define EXPECT_FIGURE(f, measured)                                                                           \
    EXPECT_NEAR((f).value, measured, (f).tolerance)                                                          \
        << "the file says " << (f).value << ", measured " << (measured)

// settings: the whole file, never empty, so the runs do not fall back on the defaults unseen.
std::vector<Sample> samplesOf(const std::string& scenarioText, const std::string& settings) {
    return runOf(scenarioFrom(scenarioText), settings, -1).samples;
}

const int ceiling = 10000; // far above anything the runs below reach, so no range stops at it

std::string settingsWith(int lowestAcceptableFps) {
    return "[RANGE]\nDeletion_Range_In_Town=" + std::to_string(ceiling) +
           "\nDeletion_Range_Wilderness=" + std::to_string(ceiling) +
           "\n[PERFORMANCE]\nLowest_Acceptable_FPS=" + std::to_string(lowestAcceptableFps) + "\n";
}

// The slope of the wilderness range over the stretches of samples from `from` on in which the verdict is
// `healthy`, the stretches pooled: each one's staircase fitted by one line.
double pooledSlope(const std::vector<Sample>& samples, double from, bool healthy) {
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < samples.size();) {
        size_t j = i;
        while (j < samples.size() && samples[j].time >= from && samples[j].healthy == healthy)
            ++j;
        if (j - i >= 10) {
            double mt = 0, mr = 0;
            for (size_t k = i; k < j; ++k) {
                mt += samples[k].time;
                mr += samples[k].wildernessRange;
                EXPECT_LT(samples[k].wildernessRange, ceiling);
            }
            mt /= static_cast<double>(j - i);
            mr /= static_cast<double>(j - i);
            for (size_t k = i; k < j; ++k) {
                sxy += (samples[k].time - mt) * (samples[k].wildernessRange - mr);
                sxx += (samples[k].time - mt) * (samples[k].time - mt);
            }
        }
        i = j == i ? i + 1 : j;
    }
    EXPECT_GT(sxx, 0) << "no stretch to measure";
    return sxx > 0 ? sxy / sxx : 0;
}

// Units a second that both ranges shrink by at a steady frame rate that counts as poor.
double shrinkRate(int fps) {
    std::vector<Sample> s =
        samplesOf("duration 60\nfps 0 " + std::to_string(fps) + "\n", settingsWith(2 * fps + 10));
    return -pooledSlope(s, 2, false);
}

// Units a second that both ranges grow by at a steady frame rate that counts as good, once a poor
// stretch has taken them below their ceilings.
double growRate(int fps) {
    std::string poor = std::to_string(fps / 2.0), good = std::to_string(fps);
    std::vector<Sample> s =
        samplesOf("duration 260\nfps 0 " + poor + "\nfps 200 " + poor + "\nfps 200 " + good + "\n",
                  settingsWith(fps * 3 / 4));
    return pooledSlope(s, 201, true);
}

struct Measured {
    double shrink, grow;
};
Measured rates(int fps) {
    static std::map<int, Measured> known;
    if (!known.count(fps)) known[fps] = {shrinkRate(fps), growRate(fps)};
    return known[fps];
}

TEST(GuideFigures, HowFastTheRangesMove) {
    std::string guide = textOf(sourceDir + "/dist/GUIDE.txt");
    for (int fps : {20, 30, 60, 144}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        std::vector<Figure> row = figuresIn(
            guide, "\n " + std::to_string(fps) + " fps ([0-9.]+) a second ([0-9.]+) a second\n", "GUIDE.txt");
        if (row.size() != 2) continue;
        Measured m = rates(fps);
        EXPECT_FIGURE(row[0], m.shrink);
        EXPECT_FIGURE(row[1], m.grow);
        // The stopwatches' intervals are the ceilings: 100 ms a unit down, 25 ms up.
        EXPECT_LE(m.shrink, 10);
        EXPECT_LE(m.grow, 40);
    }

    // The INI's notes run on from one "; " line to the next.
    std::string ini = std::regex_replace(textOf(sourceDir + "/dist/KelmTarrow.ini"), std::regex("\n; "), " ");
    std::vector<Figure> down = figuresIn(ini, "about ([0-9.]+) a second at 20 to 30 fps", "KelmTarrow.ini");
    std::vector<Figure> up = figuresIn(ini, "about ([0-9.]+) a second at 60 fps", "KelmTarrow.ini");
    if (down.size() == 1) {
        EXPECT_FIGURE(down[0], rates(20).shrink);
        EXPECT_FIGURE(down[0], rates(30).shrink);
    }
    if (up.size() == 1) {
        EXPECT_FIGURE(up[0], rates(60).grow);
    }
}

// The first sample from `from` on at which the flag holds, as seconds after `from`; -1 if none.
template <typename Flag> double secondsUntil(const std::vector<Sample>& samples, double from, Flag flag) {
    for (const Sample& s : samples)
        if (s.time >= from - 1e-9 && flag(s)) return s.time - from;
    return -1;
}

TEST(GuideFigures, TheThreeDelays) {
    std::string guide = textOf(sourceDir + "/dist/GUIDE.txt");
    const std::string defaults = "[PERFORMANCE]\nLowest_Acceptable_FPS=30\n";

    // A drop from 60 to 20 fps, at every moment of the verdict's cycle: how long until the poor verdict
    // sticks. A lapse already under way is not yet the answer: a second that was partly good can still
    // renew the verdict for another five.
    double longestDrop = 0;
    for (double drop = 20; drop < 26; drop += 0.05) {
        std::string at = std::to_string(drop);
        std::vector<Sample> s =
            samplesOf("duration 40\nfps 0 60\nfps " + at + " 60\nfps " + at + " 20\n", defaults);
        double sticks = -1; // the first sample after the drop from which the verdict stays poor
        for (const Sample& x : s)
            if (x.time >= drop - 1e-9 && (x.healthy || sticks < 0)) sticks = x.healthy ? -1 : x.time;
        ASSERT_GT(sticks, 0) << "the verdict never stays poor after a drop at " << drop << " s";
        ASSERT_LT(sticks, 39) << "the run ends before the verdict stays poor";
        longestDrop = std::max(longestDrop, sticks - drop);
    }
    // The samples come every tenth of a second, so the measure is the first poor one: at most 0.1 s late.
    std::string ini = std::regex_replace(textOf(sourceDir + "/dist/KelmTarrow.ini"), std::regex("\n; "), " ");
    for (const auto& [text, file] : {std::pair{&guide, "GUIDE.txt"}, std::pair{&ini, "KelmTarrow.ini"}}) {
        std::vector<Figure> drop = figuresIn(*text, "acted on up to ([0-9.]+) s later", file);
        if (drop.size() == 1) {
            EXPECT_FIGURE(drop[0], longestDrop) << " in " << file;
        }
    }

    // Loading screens of many lengths: how long after each nothing new is kept.
    double shortest = 1e9, longest = 0;
    for (double length = 1; length <= 21; length += 0.25) {
        std::string end = std::to_string(10 + length);
        std::vector<Sample> s = samplesOf("duration 50\nfps 0 60\nloading 10 " + end + "\n", defaults);
        double wait = secondsUntil(s, 10 + length, [](const Sample& x) { return x.healthy && x.worldReady; });
        ASSERT_GE(wait, 0) << "nothing kept again after " << length << " s of loading";
        shortest = std::min(shortest, wait);
        longest = std::max(longest, wait);
    }
    std::vector<Figure> loading =
        figuresIn(guide, "nothing new is kept for between ([0-9.]+) and ([0-9.]+) s", "GUIDE.txt");
    if (loading.size() == 2) {
        EXPECT_FIGURE(loading[0], shortest);
        EXPECT_FIGURE(loading[1], longest);
    }

    // A steady, good frame rate: the verdict's lapses, their length and how often they come.
    std::vector<Sample> s = samplesOf("duration 60\nfps 0 60\n", defaults);
    std::vector<double> lapseStarts;
    double longestLapse = 0, longestGood = 0;
    for (size_t i = 1; i < s.size();) {
        size_t j = i;
        while (j < s.size() && s[j].healthy == s[i].healthy)
            ++j;
        if (s[i].time > 2 && j < s.size()) { // whole stretches only, after the first verdict
            double length = s[j].time - s[i].time;
            if (s[i].healthy) {
                longestGood = std::max(longestGood, length);
            } else {
                longestLapse = std::max(longestLapse, length);
                lapseStarts.push_back(s[i].time);
            }
        }
        i = j;
    }
    ASSERT_GE(lapseStarts.size(), 5u);
    double period = (lapseStarts.back() - lapseStarts.front()) / static_cast<double>(lapseStarts.size() - 1);
    std::vector<Figure> lapse =
        figuresIn(guide, "for up to ([0-9.]+) s every ([0-9.]+) to ([0-9.]+) s", "GUIDE.txt");
    if (lapse.size() == 3) {
        EXPECT_FIGURE(lapse[0], longestLapse);
        EXPECT_FIGURE(lapse[1], longestGood);
        EXPECT_FIGURE(lapse[2], period);
    }
}

// Units a second that both ranges grow by, net, at a steady frame rate that counts as good: the
// good stretches and the verdict's lapses between them together, from a poor stretch's low until
// the ceiling nears.
double netGrowRate(int fps) {
    std::string poor = std::to_string(fps / 2.0), good = std::to_string(fps);
    std::vector<Sample> s =
        samplesOf("duration 400\nfps 0 " + poor + "\nfps 200 " + poor + "\nfps 200 " + good + "\n",
                  settingsWith(fps * 3 / 4));
    double sxy = 0, sxx = 0, mt = 0, mr = 0;
    std::vector<const Sample*> stretch;
    for (const Sample& x : s)
        if (x.time >= 203 && x.wildernessRange < ceiling - 100) stretch.push_back(&x);
    for (const Sample* x : stretch) {
        mt += x->time;
        mr += x->wildernessRange;
    }
    mt /= static_cast<double>(stretch.size());
    mr /= static_cast<double>(stretch.size());
    for (const Sample* x : stretch) {
        sxy += (x->time - mt) * (x->wildernessRange - mr);
        sxx += (x->time - mt) * (x->time - mt);
    }
    EXPECT_GT(stretch.size(), 100u) << "no stretch to measure";
    return sxx > 0 ? sxy / sxx : 0;
}

TEST(GuideFigures, HowFastTheRangesGrowNet) {
    std::string guide = textOf(sourceDir + "/dist/GUIDE.txt");
    std::vector<Figure> net = figuresIn(guide, "grow by about ([0-9.]+) a second net at 60 fps", "GUIDE.txt");
    if (net.size() == 1) {
        EXPECT_FIGURE(net[0], netGrowRate(60));
    }
}

// The settings check warns of an add range within this dip of a deletion range: at a steady good frame
// rate the verdict's lapses take both ranges down by up to rangeDipAtGoodFrameRate, never further.
TEST(GuideFigures, TheRangesDipAtAGoodFrameRate) {
    int deepest = 0;
    for (int fps : {20, 30, 60, 144}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        std::vector<Sample> s =
            samplesOf("duration 60\nfps 0 " + std::to_string(fps) + "\n",
                      "[PERFORMANCE]\nLowest_Acceptable_FPS=" + std::to_string(fps * 3 / 4) + "\n");
        int dip = 0;
        for (const Sample& x : s)
            if (x.time > 3) dip = std::max(dip, 600 - x.wildernessRange);
        EXPECT_LE(dip, tarrowcheck::rangeDipAtGoodFrameRate);
        deepest = std::max(deepest, dip);
    }
    // Sampled every tenth of a second, the deepest point may be missed by a unit or so.
    EXPECT_GE(deepest, tarrowcheck::rangeDipAtGoodFrameRate - 2);
}

// Older Notepad shows a file with bare LF line ends as one long line.
TEST(GuideFigures, TheShippedTextFilesEndEveryLineWithCrLf) {
    for (const char* name : {"GUIDE.txt", "KelmTarrow.ini"}) {
        std::string text;
        ASSERT_TRUE(sim::readWholeFile(sourceDir + "/dist/" + name, &text)) << name;
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name << " does not end with a line end";
        size_t lines = 0, bare = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            ++lines;
            if (i == 0 || text[i - 1] != '\r') ++bare;
        }
        EXPECT_EQ(bare, 0u) << name << ": " << bare << " of " << lines << " lines end with a bare LF";
    }
}

} // namespace
