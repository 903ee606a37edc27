// What the pictures and the page's figures call each fate: one word for one thing wherever a player
// reads it ("kept" and "handed back" for what the plugin holds and releases).
#pragma once
#include <iterator>

#include "run.h"

namespace tarrowsim {

inline const char* fateWord(Fate fate) {
    static const char* const words[] = {"not there yet",       "kept",
                                        "handed back",         "cleared by the game",
                                        "near but never kept", "never near"}; // in Fate's order
    static_assert(std::size(words) == player::fateCount);
    return words[static_cast<int>(fate)];
}

} // namespace tarrowsim
