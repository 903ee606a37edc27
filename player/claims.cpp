/*
 * Turns the words of an 'expect' line into a Claim and checks claims against a run's things.
 * parseClaim fills the claim, claimCount counts the entities that match it, and failedClaims
 * compares that count with the bound and words the failures. Entities and things are matched by
 * index.
 */
#include "claims.h"

#include <stdlib.h>

#include "player.h"

namespace player {

namespace {

struct MeasureName {
    const char* word;
    ClaimMeasure measure;
};
const MeasureName measures[] = {
    {"kept", ClaimMeasure::Kept},
    {"never-kept", ClaimMeasure::NeverKept},
    {"handed-back", ClaimMeasure::HandedBack},
    {"cleared", ClaimMeasure::Cleared},
    {"kept-at-end", ClaimMeasure::KeptAtEnd},
};

// Kept asks whether a thing was held at all, so one handed back later still counts; KeptAtEnd
// looks only at the end.
bool counted(ClaimMeasure measure, const ThingRun& thing) {
    switch (measure) {
    case ClaimMeasure::Kept:
        return thing.holds > 0;
    case ClaimMeasure::NeverKept:
        return thing.holds == 0;
    case ClaimMeasure::HandedBack:
        return thing.releases > 0;
    case ClaimMeasure::Cleared:
        return thing.cleared;
    case ClaimMeasure::KeptAtEnd:
        return thing.heldAtEnd;
    }
    return false;
}

} // namespace

// On failure why is set and claim may already be partly filled, so it must not be used.
// claim->line is not set here, though failedClaims prints it.
bool parseClaim(const std::vector<std::string>& w, Claim* claim, std::string* why) {
    const char usage[] =
        "'expect' needs MEASURE KIND at-least|at-most COUNT, MEASURE one of kept, never-kept, handed-back, "
        "cleared, kept-at-end";
    if (w.size() != 5) {
        *why = usage;
        return false;
    }
    bool known = false;
    for (const MeasureName& m : measures)
        if (w[1] == m.word) {
            claim->measure = m.measure;
            known = true;
        }
    if (!known) {
        *why = usage;
        return false;
    }
    known = false;
    for (int i = 0; i < sim::thingKindCount; ++i) {
        sim::ThingKind k = static_cast<sim::ThingKind>(i);
        if (k == sim::ThingKind::PlayersHorse || w[2] != sim::thingKey(k)) continue;
        claim->kind = k;
        known = true;
    }
    if (!known) {
        *why = "'expect' needs a kind: weapon, corpse, object, landmark, wagon, horse or person";
        return false;
    }
    if (w[3] != "at-least" && w[3] != "at-most") {
        *why = usage;
        return false;
    }
    claim->atLeast = w[3] == "at-least";
    char* end = nullptr;
    long count = strtol(w[4].c_str(), &end, 10);
    // An empty word would pass the end test with count 0, so it is refused by itself. "12x" stops
    // at the x, and a number too large for a long comes back as the type's limit, outside the
    // range.
    if (w[4].empty() || *end != '\0' || count < 0 || count > 100000) {
        *why = "an expected count must be a whole number from 0 to 100000";
        return false;
    }
    claim->count = static_cast<int>(count);
    claim->text = w[0];
    for (size_t i = 1; i < w.size(); ++i)
        claim->text += " " + w[i];
    return true;
}

int claimCount(const Claim& claim, const std::vector<Placement>& entities,
               const std::vector<ThingRun>& things) {
    int count = 0;
    // Things that have not appeared are left out, so they do not count as never kept either.
    for (size_t i = 0; i < entities.size() && i < things.size(); ++i)
        if (entities[i].kind == claim.kind && things[i].appeared && counted(claim.measure, things[i]))
            ++count;
    return count;
}

std::vector<std::string> failedClaims(const std::vector<Claim>& claims,
                                      const std::vector<Placement>& entities,
                                      const std::vector<ThingRun>& things) {
    std::vector<std::string> failed;
    for (const Claim& claim : claims) {
        int count = claimCount(claim, entities, things);
        // Both bounds include the count itself: at-least 3 holds with 3 found, and with 2 found
        // the message ends in ", but 2".
        if (claim.atLeast ? count >= claim.count : count <= claim.count) continue;
        failed.push_back("line " + std::to_string(claim.line) + ": " + claim.text + ", but " +
                         std::to_string(count));
    }
    return failed;
}

} // namespace player
