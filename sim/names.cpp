// Readable names for natives and events, for test failures.
#include <stdio.h>

#include "sim.h"
#include "sim_internal.h"

namespace sim {
namespace {

// Small values in decimal, the rest (handles, float patterns, addresses) in hex.
std::string slotText(uint64_t value) {
    // "0x", sixteen hex digits and the terminator take 19 bytes, so no 64-bit value is cut short.
    char text[24];
    if (value < 10) {
        snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    } else {
        snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    }
    return text;
}

const char* kindName(Pool kind) {
    switch (kind) {
    case Pool::Object:
        return "Object";
    case Pool::Ped:
        return "Ped";
    case Pool::Pickup:
        return "Pickup";
    case Pool::Vehicle:
        return "Vehicle";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new pool; only a value outside the enum gets here.
    return "?";
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A line break inside the text would split the one-line form of an event; other control
        // characters pass through as they are.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

namespace detail {

const char* roleName(Role role) {
    switch (role) {
// TARROW_NATIVES applies this macro to its entries, so each native listed there gets a case that
// returns its own identifier as text; hash and note go unused. A native added to the list needs no
// edit here.
#define SIM_ROLE_NAME(name, hash, note)                                                                      \
    case Role::name:                                                                                         \
        return #name;
        TARROW_NATIVES(SIM_ROLE_NAME)
#undef SIM_ROLE_NAME
    case Role::Unknown:
        break;
    }
    return "unknown";
}

} // namespace detail

std::string nativeName(uint64_t hash) {
    detail::Role role = detail::roleOf(hash);
    if (role != detail::Role::Unknown) return detail::roleName(role);
    char text[24];
    // Padded to sixteen digits, unlike slotText: the hash 0x2A reads 0x000000000000002A.
    snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash));
    return text;
}

std::string describe(const Event& event) {
    switch (event.kind) {
    case EventKind::Register:
        return "register(script " + std::to_string(event.count) + ")";
    case EventKind::RegisterAdditional:
        return "registerAdditional(script " + std::to_string(event.count) + ")";
    case EventKind::Unregister:
        return "unregister()";
    case EventKind::Wait:
        return "wait(" + std::to_string(event.milliseconds) + ")";
    case EventKind::Enumerate:
        return std::string("enumerate(") + kindName(event.enumerated) + ", " +
               std::to_string(event.capacity) + ") -> " + std::to_string(event.count);
    case EventKind::Output:
        return "output(" + quoted(event.text) + ")";
    case EventKind::Native:
        break;
    }
    std::string text = nativeName(event.hash) + "(";
    for (size_t i = 0; i < event.arguments.size(); ++i)
        text += (i ? ", " : "") + slotText(event.arguments[i]);
    text += ")";
    // The answer, up to its last nonzero slot; nothing when it is all zeros.
    int last = 3;
    // Slots {5, 0, 7, 0} stop at last = 2 and print as (5, 0, 7), keeping the inner zero; {42, 0,
    // 0, 0} stops at 0 and prints 0x2A without parentheses; all zeros reach -1, so neither branch
    // below adds anything.
    while (last >= 0 && event.result.slots[last] == 0)
        --last;
    if (last == 0) text += " -> " + slotText(event.result.slots[0]);
    if (last > 0) {
        text += " -> (";
        for (int i = 0; i <= last; ++i)
            text += (i ? ", " : "") + slotText(event.result.slots[i]);
        text += ")";
    }
    return text;
}

} // namespace sim
