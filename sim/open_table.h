// A hash table by open addressing, for the stand-in world's lookups: a power-of-two array of slots,
// probed in a line from where Spread(key) puts the key, never more than half full. A lookup
// allocates nothing; only put() and reset() may.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace sim {

template <typename Key, typename Value, uint32_t (*Spread)(const Key&)> class OpenTable {
  public:
    const Value* find(const Key& key) const {
        if (slots.empty()) return nullptr;
        size_t mask = slots.size() - 1;
        for (size_t i = Spread(key) & mask; slots[i].used; i = (i + 1) & mask)
            if (slots[i].key == key) return &slots[i].value;
        return nullptr;
    }
    // The value under key: the one there, else value put in.
    Value& put(const Key& key, const Value& value) {
        if ((count + 1) * 2 > slots.size()) grow(count + 1);
        size_t mask = slots.size() - 1;
        size_t i = Spread(key) & mask;
        for (; slots[i].used; i = (i + 1) & mask)
            if (slots[i].key == key) return slots[i].value;
        slots[i] = Slot{key, value, true};
        ++count;
        return slots[i].value;
    }
    // Empty, with room for entries without growing.
    void reset(size_t entries) {
        slots.assign(sizeFor(entries), Slot{});
        count = 0;
    }
    void clear() {
        slots.clear();
        count = 0;
    }

  private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    std::vector<Slot> slots;
    size_t count = 0;

    static size_t sizeFor(size_t entries) {
        size_t size = 16;
        while (size < entries * 2)
            size *= 2;
        return size;
    }
    void grow(size_t entries) {
        std::vector<Slot> old = std::move(slots);
        reset(entries);
        for (const Slot& slot : old)
            if (slot.used) put(slot.key, slot.value);
    }
};

// Spreads a 64-bit key over the low bits.
inline uint32_t mix64(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<uint32_t>(key);
}

} // namespace sim
