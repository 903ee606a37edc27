// The floor of a pass: the calls one recorded pass made, replayed through the same host by a
// script of its own, with nothing decided in between. Nothing that the calls answer is read.
#pragma once
#include <stdint.h>

#include <vector>

#include "sim/sim.h"

struct FloorProgram {
    std::vector<uint32_t> operations; // one word each, see floor.cpp
    std::vector<uint32_t> words;      // the arguments, in order; a wide one takes two words
    std::vector<uint64_t> hashes;     // the natives called, by index
    struct Enumeration {
        sim::Pool kind;
        int* handles; // the array the pass filled, so a release's slot address is the same
        int capacity;
    };
    std::vector<Enumeration> enumerations;
    int nativeCalls = 0;
};

// The program of what script made in the record (a frame's worth: it ends with its wait).
FloorProgram floorProgramOf(int script);

constexpr int floorSlots = 6;
// The script function that replays program, one pass per frame, in a loop. program must
// outlive the script.
ScriptFunction floorScript(int slot, const FloorProgram* program);
