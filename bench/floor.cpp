/*
 * Turns the recorded calls of one script into a compact program and plays that program back as a
 * script. floorProgramOf encodes the record into operation words, a stream of argument words and
 * tables of hashes and enumerations; replay walks the operations and takes from the stream exactly
 * what each one put there, so encoder and player must change together. floorScript ties a program
 * to a slot and returns the function that plays it. A program has to end with a wait, because the
 * replay loop gives control back to the host nowhere else.
 */
#include "floor.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

namespace {

// An operation word: bits 0-1 what, 2-5 argument count, bit 6 wide (the native's arguments take
// two words each, low then high, because one of them is more than 32 bits: an address, or a handle
// sign-extended), 8-15 the hash's or the enumeration's index.
enum : uint32_t { Native = 0, Enumeration = 1, Wait = 2 };
constexpr uint32_t wide = 1u << 6;

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "floor: %s\n", what);
    abort();
}

// A script function takes no arguments, so each slot has its own instance of replay that finds its
// program here. The pointers are borrowed.
const FloorProgram* programs[floorSlots];

int enumerate(const FloorProgram::Enumeration& call) {
    switch (call.kind) {
    case sim::Pool::Object:
        return worldGetAllObjects(call.handles, call.capacity);
    case sim::Pool::Ped:
        return worldGetAllPeds(call.handles, call.capacity);
    case sim::Pool::Pickup:
        return worldGetAllPickups(call.handles, call.capacity);
    case sim::Pool::Vehicle:
        return worldGetAllVehicles(call.handles, call.capacity);
    }
    return 0;
}

// Zero-extends the stored word, which restores the recorded value because a native is encoded
// narrow only when no argument has a bit above the low 32.
struct NarrowWord {
    static constexpr unsigned words = 1;
    static uint64_t at(const uint32_t* word, size_t i) { return word[i]; }
};
struct WideWord {
    static constexpr unsigned words = 2;
    static uint64_t at(const uint32_t* word, size_t i) {
        // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. The
        // words 5 and 1 give 0x100000005.
        return word[2 * i] | static_cast<uint64_t>(word[2 * i + 1]) << 32;
    }
};

// Pushes the arguments of one native with one indirect jump, whatever their number.
template <typename Word> inline const uint32_t* pushArguments(unsigned count, const uint32_t* word) {
    switch (count) {
    case 0:
        break;
    case 1:
        nativePush64(Word::at(word, 0));
        break;
    case 2:
        nativePush64(Word::at(word, 0));
        nativePush64(Word::at(word, 1));
        break;
    case 3:
        nativePush64(Word::at(word, 0));
        nativePush64(Word::at(word, 1));
        nativePush64(Word::at(word, 2));
        break;
    case 4:
        nativePush64(Word::at(word, 0));
        nativePush64(Word::at(word, 1));
        nativePush64(Word::at(word, 2));
        nativePush64(Word::at(word, 3));
        break;
    case 5:
        nativePush64(Word::at(word, 0));
        nativePush64(Word::at(word, 1));
        nativePush64(Word::at(word, 2));
        nativePush64(Word::at(word, 3));
        nativePush64(Word::at(word, 4));
        break;
    case 6:
        nativePush64(Word::at(word, 0));
        nativePush64(Word::at(word, 1));
        nativePush64(Word::at(word, 2));
        nativePush64(Word::at(word, 3));
        nativePush64(Word::at(word, 4));
        nativePush64(Word::at(word, 5));
        break;
    default:
        // Counts 7 to 15, the rest of what the four-bit field can hold.
        for (unsigned i = 0; i < count; ++i)
            nativePush64(Word::at(word, i));
        break;
    }
    // The start of the next operation's words: three wide arguments move it on by six.
    return word + count * Word::words;
}

// The program is looked up once, when the script first runs, and the addresses of its vectors are
// kept, so the slot must be filled before that and the program left unchanged afterwards.
template <int Slot> void replay() {
    const FloorProgram& program = *programs[Slot];
    const uint32_t* operations = program.operations.data();
    size_t operationCount = program.operations.size();
    const uint64_t* hashes = program.hashes.data();
    for (;;) {
        // Each pass reads the argument stream from its beginning again; the wait that ends the
        // program separates one pass from the next.
        const uint32_t* word = program.words.data();
        for (size_t i = 0; i < operationCount; ++i) {
            uint32_t operation = operations[i];
            switch (operation & 3) {
            case Native:
                nativeInit(hashes[(operation >> 8) & 0xFF]);
                word = operation & wide ? pushArguments<WideWord>((operation >> 2) & 15, word)
                                        : pushArguments<NarrowWord>((operation >> 2) & 15, word);
                nativeCall();
                break;
            case Enumeration:
                enumerate(program.enumerations[(operation >> 8) & 0xFF]);
                break;
            case Wait:
                scriptWait(*word++);
                break;
            }
        }
    }
}

template <int... Slots> constexpr ScriptFunction replayFor(int slot, std::integer_sequence<int, Slots...>) {
    // Turns a slot known only at run time into a template instance: entry i of the table is
    // replay<i>.
    constexpr ScriptFunction functions[] = {replay<Slots>...};
    return functions[slot];
}

} // namespace

FloorProgram floorProgramOf(int script) {
    FloorProgram program;
    for (const sim::Event& event : sim::record()) {
        if (event.script != script) continue;
        switch (event.kind) {
        case sim::EventKind::Native: {
            size_t index = 0;
            while (index < program.hashes.size() && program.hashes[index] != event.hash)
                ++index;
            // Each distinct hash is stored once, in order of first use, so repeated calls share an
            // index.
            if (index == program.hashes.size()) program.hashes.push_back(event.hash);
            if (index > 0xFF || event.arguments.size() > 15)
                fail("more natives or arguments than it encodes");
            // The third distinct native (index 2) with three arguments gives 3 << 2 | 2 << 8,
            // which is 524; the wide bit makes it 588.
            uint32_t operation = Native | static_cast<uint32_t>(event.arguments.size()) << 2 |
                                 static_cast<uint32_t>(index) << 8;
            // One large argument makes the whole call wide. This is settled before any word is
            // stored, because the loop below and the replay both go by the flag for every
            // argument.
            for (uint64_t value : event.arguments)
                if (value >> 32) operation |= wide;
            for (uint64_t value : event.arguments) {
                program.words.push_back(static_cast<uint32_t>(value));
                if (operation & wide) program.words.push_back(static_cast<uint32_t>(value >> 32));
            }
            program.operations.push_back(operation);
            ++program.nativeCalls;
            break;
        }
        case sim::EventKind::Enumerate:
            // Checked before the append, so the size is the new entry's index and 255 is the last
            // that fits.
            if (program.enumerations.size() > 0xFF) fail("too many enumerations");
            program.operations.push_back(Enumeration | static_cast<uint32_t>(program.enumerations.size())
                                                           << 8);
            // The record keeps the array as const, but the replayed enumeration writes its handles
            // into it again.
            program.enumerations.push_back(
                {event.enumerated, const_cast<int*>(event.handles), event.capacity});
            break;
        case sim::EventKind::Wait:
            program.operations.push_back(Wait);
            program.words.push_back(event.milliseconds);
            break;
        default:
            break;
        }
    }
    // Without a closing wait, replay would start over within the same frame and might never return
    // control.
    if (program.operations.empty() || (program.operations.back() & 3) != Wait)
        fail("a pass of the record does not end with its wait");
    return program;
}

// Slots run from 0 to floorSlots - 1. Giving a slot a new program replaces the old one for scripts
// of that slot that have not yet run.
ScriptFunction floorScript(int slot, const FloorProgram* program) {
    if (slot < 0 || slot >= floorSlots) fail("no such floor slot");
    programs[slot] = program;
    return replayFor(slot, std::make_integer_sequence<int, floorSlots>{});
}
