// The governor's verdict on the frame rate, row by row of the timeline, in the three states that the
// chart's strip draws and the page's figures count: good; a lapse of the good verdict (it lapses 5 s
// after it is given, and before the first count there is none) until the next count renews it;
// poor, when the last count was at or below Lowest_Acceptable_FPS. Nothing new is kept but while
// it is good.
#pragma once
#include <vector>

#include "run.h"

namespace tarrowsim {

enum class Verdict { Good, Lapse, Poor };

inline Verdict verdictAt(const Sample& s, int lowestAcceptableFps) {
    if (s.healthy) return Verdict::Good;
    // A count above the lowest gives the verdict, so a row whose last count was good, or that has
    // no count yet, waits for the next one.
    if (s.fpsCounted == 0 || s.fpsCounted > lowestAcceptableFps) return Verdict::Lapse;
    return Verdict::Poor;
}

// A run of rows with one verdict, from the time of its first row to that of the row after its last
// (the end of the run for the last stretch).
struct Stretch {
    Verdict verdict;
    double from, to;
    double length() const { return to - from; }
};

inline std::vector<Stretch> verdictStretches(const SimulationRun& run) {
    std::vector<Stretch> stretches;
    const std::vector<Sample>& s = run.samples;
    for (size_t i = 0; i < s.size(); ++i) {
        Verdict v = verdictAt(s[i], run.settings.lowestAcceptableFps);
        double to = i + 1 < s.size() ? s[i + 1].time : s[i].time;
        if (!stretches.empty() && stretches.back().verdict == v)
            stretches.back().to = to;
        else
            stretches.push_back({v, s[i].time, to});
    }
    return stretches;
}

} // namespace tarrowsim
