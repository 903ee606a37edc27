// What the stand-in host's files share among themselves; tests use sim.h.
#pragma once
#include <stdint.h>

#include "host/natives.h"
#include "sim.h"

namespace sim {
namespace detail {

// Every native of natives.h, by its name there. A hash that is not in that list is unknown to the world.
enum class Role : uint8_t {
    Unknown,
#define SIM_ROLE_ENUM(name, hash, note) name,
    TARROW_NATIVES(SIM_ROLE_ENUM)
#undef SIM_ROLE_ENUM
};

Role roleOf(uint64_t hash);      // Role::Unknown for a hash not in the list
const char* roleName(Role role); // "unknown" for Role::Unknown

// The answer to one native call: a test's handler, else the world's role answer, else zeros.
// roleOfHash gets the hash's role either way.
Answer answerNative(uint64_t hash, const uint64_t* arguments, int count, Role* roleOfHash);

// Appends an event stamped with the calling script and the game clock, unless recording is off.
void recordEvent(Event&& event);

// Frame hooks of the world: before the scripts run, and after the clock has advanced.
void worldBeforeFrame();
void worldAfterFrame();
void resetWorld();

// What overrideCount set for kind; false when nothing did.
bool countOverride(Pool kind, int* count);

void appendOutput(const char* text);

} // namespace detail
} // namespace sim
