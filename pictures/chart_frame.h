// What every chart over time draws on: its panels, the scales from time and value to the plot, and
// each panel's frame and title. The run's chart and the record's build on it.
#pragma once
#include <algorithm>
#include <string>

#include "svg.h"

namespace tarrowsim {

// A panel's place on the plot and the values at its bottom and its top.
struct Panel {
    double top, height;
    double low, high;
};

struct ChartFrame {
    std::string out;
    double left = 96, right = 850; // the plot's x extent; the legends sit right of it
    double duration = 1;           // the time at the right edge

    double x(double time) const { return left + (right - left) * time / duration; }
    // A value beyond the panel's scale is drawn at its edge.
    static double y(const Panel& p, double value) {
        double f = (value - p.low) / (p.high - p.low);
        return p.top + p.height * (1 - std::clamp(f, 0.0, 1.0));
    }

    void box(const Panel& p) {
        appendf(
            out,
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
            left, p.top, right - left, p.height);
    }
    void title(const Panel& p, const char* text) {
        appendf(out, "<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\" fill=\"#222\">%s</text>\n", left,
                p.top - 6, text);
    }
};

} // namespace tarrowsim
