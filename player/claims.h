// A scenario's claims (its `expect` lines): what a ride says it shows, as counts of its things that
// the end of a run can check.
#pragma once
#include <string>
#include <vector>

#include "sim/things.h"

namespace player {

struct ThingRun;
struct Placement;

// What a claim counts among the things of its kind that appeared.
enum class ClaimMeasure {
    Kept,       // kept (held by the plugin) at some time
    NeverKept,  // never kept
    HandedBack, // handed back (released) at some time
    Cleared,    // cleared by the game
    KeptAtEnd,  // kept at the end
};

struct Claim {
    int line = 0;     // of the scenario, for the message
    std::string text; // the line as written, without its note
    ClaimMeasure measure = ClaimMeasure::Kept;
    sim::ThingKind kind = sim::ThingKind::LooseObject;
    bool atLeast = true; // else at most
    int count = 0;
};

// Reads `expect MEASURE KIND at-least|at-most N` from the line's words; false with why.
bool parseClaim(const std::vector<std::string>& words, Claim* claim, std::string* why);

// How many of the things the claim counts, over a run's things (parallel to entities).
int claimCount(const Claim& claim, const std::vector<Placement>& entities,
               const std::vector<ThingRun>& things);
// The claims that the run does not bear out, each as "line N: TEXT, but COUNT"; empty when all hold.
std::vector<std::string> failedClaims(const std::vector<Claim>& claims,
                                      const std::vector<Placement>& entities,
                                      const std::vector<ThingRun>& things);

} // namespace player
