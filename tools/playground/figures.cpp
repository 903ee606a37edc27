#include "figures.h"

#include "svg.h"

namespace tarrowsim {

namespace {

// How one live range went: its lowest value and when it first got there, and when it was back.
std::string rangeStory(const char* name, int ceiling, int Sample::*range, const SimulationRun& run) {
    std::string out;
    int lowest = ceiling;
    double lowestAt = 0, backAt = -1;
    for (const Sample& s : run.samples) {
        if (s.*range < lowest) {
            lowest = s.*range;
            lowestAt = s.time;
            backAt = -1;
        } else if (lowest < ceiling && backAt < 0 && s.*range >= ceiling) {
            backAt = s.time;
        }
    }
    if (lowest >= ceiling) {
        appendf(out, "The %s range stayed at %d.", name, ceiling);
        return out;
    }
    appendf(out, "The %s range fell to %d after %g s", name, lowest, lowestAt);
    if (backAt >= 0)
        appendf(out, " and was back to %d at %g s.", ceiling, backAt);
    else
        appendf(out, "; at the end it was %d of %d.", run.samples.back().*range, ceiling);
    return out;
}

} // namespace

std::vector<std::string> runFigures(const Scenario& scenario, const SimulationRun& run) {
    std::vector<std::string> lines;
    std::string line;
    appendf(line, "%g s of game time in %d frames, with %zu entities.", scenario.duration, run.frames,
            scenario.placements.size());
    lines.push_back(line);

    if (!run.settings.governorEnabled) {
        lines.emplace_back("The governor is off: the ranges never move, and new things are kept whatever the "
                           "frame rate.");
    } else if (!run.samples.empty()) {
        // Stretches judged poor once the governor counts and the world is ready; the verdict also
        // lapses for a second at a time between its counts, so the longest stretch says more.
        double poor = 0, longest = 0, longestFrom = 0, from = -1;
        for (const Sample& s : run.samples) {
            bool judgedPoor = !s.healthy && s.fpsCounted > 0 && s.worldReady;
            if (judgedPoor) {
                poor += player::sampleSeconds;
                if (from < 0) from = s.time;
                if (s.time - from + player::sampleSeconds > longest) {
                    longest = s.time - from + player::sampleSeconds;
                    longestFrom = from;
                }
            } else {
                from = -1;
            }
        }
        line.clear();
        if (poor == 0)
            appendf(line, "The frame rate was judged good all along (above %d).",
                    run.settings.lowestAcceptableFps);
        else
            appendf(line,
                    "The frame rate was judged poor for %.1f s in all, at most %.1f s at a time (from %g s): "
                    "nothing new was kept then.",
                    poor, longest, longestFrom);
        lines.push_back(line);
        if (!scenario.towns.empty())
            lines.push_back(rangeStory("town", run.settings.townDeletionCeiling, &Sample::townRange, run));
        lines.push_back(
            rangeStory("wilderness", run.settings.wildernessDeletionCeiling, &Sample::wildernessRange, run));
    }

    // What became of each category's entities: kept at some time, and where they are at the end.
    int fates[categoryCount][player::fateCount] = {};
    int present[categoryCount] = {}, everKept[categoryCount] = {};
    for (size_t i = 0; i < run.final.size(); ++i) {
        int category = sim::categoryOf(scenario.placements[i].kind);
        if (category >= categoryCount) continue;
        ++present[category];
        everKept[category] += run.final[i].everHeld ? 1 : 0;
        ++fates[category][static_cast<int>(run.final[i].fate())];
    }
    for (int c = 0; c < categoryCount; ++c) {
        if (present[c] == 0) continue;
        const int* f = fates[c];
        line.clear();
        appendf(
            line,
            "%s: %d in all, %d of them kept at some time. At the end %d kept, %d handed back, %d cleared by "
            "the game",
            categoryRows[c].name, present[c], everKept[c], f[static_cast<int>(Fate::Held)],
            f[static_cast<int>(Fate::Released)], f[static_cast<int>(Fate::Cleared)]);
        if (int near = f[static_cast<int>(Fate::NearNeverHeld)])
            appendf(line, ", %d near but never kept", near);
        if (int far = f[static_cast<int>(Fate::NeverNear)]) appendf(line, ", %d never near", far);
        if (int later = f[static_cast<int>(Fate::NotYetThere)]) appendf(line, ", %d not there yet", later);
        line += '.';
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
        lines.push_back(line);
    }
    return lines;
}

} // namespace tarrowsim
