/*
 * Turns a finished simulation run into plain sentences, returned one per string in reading order.
 * runFigures first tells of the ride's size, then of the frame rate verdicts and the live ranges,
 * then of what became of each category's entities, and last whether the ride's claims hold. The
 * governor's part reads the samples and the stretches that verdictStretches derives from them; the
 * entities' part pairs the run's final states with the scenario's placements by index. The two
 * helpers supply the ranges' wording and the plural names used in the claims.
 */
#include "figures.h"

#include <algorithm>

#include "svg.h"
#include "verdict.h"
#include "words.h"

namespace tarrowsim {

namespace {

// How one live range went: its lowest value and when it first got there, and when it was back.
std::string rangeStory(const char* name, int ceiling, int Sample::*range, const SimulationRun& run) {
    std::string out;
    // Starting at the ceiling means that a range which never drops below it leaves lowest
    // unchanged, which is also the outcome when there are no samples.
    int lowest = ceiling;
    double lowestAt = 0, backAt = -1;
    for (const Sample& s : run.samples) {
        if (s.*range < lowest) {
            lowest = s.*range;
            lowestAt = s.time;
            // A new low cancels an earlier recovery, so the return told is the one after the
            // deepest point. With a ceiling of 100 and samples 100, 60, 100, 40, 100 at 0 to 4 s,
            // the low is 40 at 3 s and the return is at 4 s, not 2 s.
            backAt = -1;
        } else if (lowest < ceiling && backAt < 0 && s.*range >= ceiling) {
            backAt = s.time;
        }
    }
    // Past this return at least one sample lay below the ceiling, so samples.back() further down
    // has an element to read.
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

// The kind's name for many of them, as the map's legend calls them.
const char* kindsWord(sim::ThingKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later. The two kinds that break out take their name from thingKey instead.
    switch (kind) {
    case sim::ThingKind::LooseObject:
        return "objects";
    case sim::ThingKind::Landmark:
        return "signs";
    case sim::ThingKind::Weapon:
        return "weapons";
    case sim::ThingKind::Corpse:
        return "corpses";
    case sim::ThingKind::Horse:
        return "horses";
    case sim::ThingKind::Wagon:
        return "wagons";
    case sim::ThingKind::Person:
        return "people";
    case sim::ThingKind::PlayersHorse:
    case sim::ThingKind::Count:
        break;
    }
    return sim::thingKey(kind);
}

} // namespace

std::vector<std::string> runFigures(const Scenario& scenario, const SimulationRun& run) {
    std::vector<std::string> lines;
    std::string line;
    appendf(line, "%g s of game time in %d frames, with %zu entities.", scenario.duration, run.frames,
            scenario.placements.size());
    lines.push_back(line);

    // The two conditions leave a third case: with the governor on but no samples, nothing is said
    // of the frame rate or the ranges. The code below may therefore read samples[0] and
    // samples.back().
    if (!run.settings.governorEnabled) {
        lines.emplace_back("The governor is off: the ranges never move, and new things are kept whatever the "
                           "frame rate.");
    } else if (!run.samples.empty()) {
        // From the stretches the chart's strip draws: the good verdict's lapses between counts apart
        // from the stretches judged poor.
        int lapses = 0, poorStretches = 0;
        // The -1 in firstCount means that the run did not open with a wait for the first count. It
        // fails both tests on firstCount below, so no sentence about a wait is written.
        double lapsed = 0, longestLapse = 0, poor = 0, good = 0, firstCount = -1;
        const std::vector<Stretch> stretches = verdictStretches(run);
        // Points into the vector above, which must stay unchanged while this is in use. It is set
        // as soon as one poor stretch is met, so the sentences below that read it, reached only
        // when poor is above 0, find it set.
        const Stretch* longest = nullptr; // of stretches
        for (const Stretch& stretch : stretches) {
            if (stretch.verdict == Verdict::Good) {
                good += stretch.length();
            } else if (stretch.verdict == Verdict::Lapse && stretch.from == 0 &&
                       run.samples[0].fpsCounted == 0) {
                firstCount = stretch.to; // no count yet: the wait for the first
            } else if (stretch.verdict == Verdict::Lapse) {
                // The opening wait was taken out by the branch before, so it adds neither to the
                // number of lapses nor to their longest or total length.
                ++lapses;
                lapsed += stretch.length();
                longestLapse = std::max(longestLapse, stretch.length());
            } else {
                ++poorStretches;
                poor += stretch.length();
                // The strict comparison keeps the earliest of equally long stretches.
                if (!longest || stretch.length() > longest->length()) longest = &stretch;
            }
        }
        int lowest = run.settings.lowestAcceptableFps;
        line.clear();
        // The order of the cases matters: a run without any good time must be caught before the
        // test for no poor time, or one made up of lapses alone would be called good all along.
        if (good == 0)
            appendf(line, "The frame rate was never judged good (above %d): nothing new was kept.", lowest);
        else if (poor == 0)
            appendf(line, "The frame rate was judged good all along (above %d), but for its lapses.", lowest);
        else if (poorStretches == 1)
            appendf(
                line,
                "The frame rate was judged poor (%d or below) for %.1f s, from %g s to %g s: nothing new was "
                "kept then.",
                lowest, poor, longest->from, longest->to);
        else
            appendf(
                line,
                "The frame rate was judged poor (%d or below) %d times, %.1f s in all; the longest stretch "
                "was %.1f s, from %g s to %g s: nothing new was kept then.",
                lowest, poorStretches, poor, longest->length(), longest->from, longest->to);
        lines.push_back(line);
        // A first count that comes no earlier than the last sample means the wait filled the run.
        // A wait of 1.5 s or less is passed over without a sentence.
        if (firstCount >= run.samples.back().time) {
            lines.emplace_back("Tarrow made no count of the frame rate in the whole ride.");
        } else if (firstCount > 1.5) {
            line.clear();
            appendf(line,
                    "Tarrow's first count of the frame rate came at %g s: nothing new was kept before it.",
                    firstCount);
            lines.push_back(line);
        }
        if (lapses > 0) {
            line.clear();
            appendf(line,
                    "The good verdict lapsed %d %s, at most %.1f s at a time (%.1f s in all): it lapses 5 s "
                    "after it is given, until the next count renews it, and nothing new is kept meanwhile.",
                    lapses, lapses == 1 ? "time" : "times", longestLapse, lapsed);
            lines.push_back(line);
        }
        // A ride without towns gets no sentence on the town range; the wilderness range is told
        // either way.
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
        // A kind whose category lies outside the table must be skipped before the arrays are
        // indexed. Such entities still count in the total of the first sentence, which takes the
        // size of placements.
        if (category >= categoryCount) continue;
        ++present[category];
        // This looks at whether the entity was held at some time, while the fate below is its
        // state at the end. An entity kept and then handed back counts in both everKept and
        // Released.
        everKept[category] += run.final[i].holds > 0 ? 1 : 0; // as the human report counts them
        ++fates[category][static_cast<int>(run.final[i].fate())];
    }
    for (int c = 0; c < categoryCount; ++c) {
        if (present[c] == 0) continue;
        const int* f = fates[c];
        line.clear();
        appendf(line, "%s: %d in all, %d of them kept at some time. At the end %d %s, %d %s, %d %s",
                categoryRows[c].name, present[c], everKept[c], f[static_cast<int>(Fate::Held)],
                fateWord(Fate::Held), f[static_cast<int>(Fate::Released)], fateWord(Fate::Released),
                f[static_cast<int>(Fate::Cleared)], fateWord(Fate::Cleared));
        // These three fates are named only when some entity met them, whereas the three before are
        // given even at zero.
        for (Fate rest : {Fate::NearNeverHeld, Fate::NeverNear, Fate::NotYetThere})
            if (int count = f[static_cast<int>(rest)]) appendf(line, ", %d %s", count, fateWord(rest));
        line += '.';
        // Makes the category's name start the sentence with a capital: 'h' is 104, and 104 - 97 +
        // 65 gives 72, 'H'. It relies on the name starting with a lower-case ASCII letter; another
        // first character would be turned into a wrong one.
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
        lines.push_back(line);
    }

    // What the ride says it shows, and whether the run bears it out.
    for (const player::Claim& claim : scenario.claims) {
        // Indexed by the measure's numeric value, so a measure added or moved in ClaimMeasure
        // needs the same change here.
        static const char* const measured[] = {"kept at some time", "never kept", "handed back at some time",
                                               "cleared by the game",
                                               "kept at the end"}; // ClaimMeasure's order
        int count = player::claimCount(claim, scenario.placements, run.final);
        // The bound itself satisfies a claim in both directions: "at most 3" holds with 3 and
        // fails with 4, "at least 3" holds with 3 and fails with 2.
        bool holds = claim.atLeast ? count >= claim.count : count <= claim.count;
        line.clear();
        appendf(line, "The ride claims %s %s, at %s %d. This run: %d%s.", kindsWord(claim.kind),
                measured[static_cast<int>(claim.measure)], claim.atLeast ? "least" : "most", claim.count,
                count, holds ? "" : ", so it does not show what it claims");
        lines.push_back(line);
    }
    return lines;
}

} // namespace tarrowsim
