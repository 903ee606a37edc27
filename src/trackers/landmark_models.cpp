/*
 * Tells whether a model hash is a listed landmark's. The first lookup fills a bit filter and a
 * linear-probing table, asking the game to hash the names. Later lookups ask nothing until the set
 * is forgotten.
 */
#include "landmark_models.h"

#include "host/native_call.h"
#include "host/natives.h"

// ---- the set, for lookup without asking the game ----

LandmarkSet landmarkSet;

static uint32_t landmarkFilterBit(uint32_t model) {
    // The top 12 bits, 0 to 4095; 130 means word 2, bit 2.
    return (model * 0x2545F491u) >> 20;
}

static int landmarkHome(uint32_t model) {
    return static_cast<int>((model * 0x9E3779B1u) >> 24);
}

static void addLandmark(uint32_t model) {
    int slot = landmarkHome(model);
    // A repeated hash reuses its slot; a new one needs a free slot, or the probe never ends.
    while (landmarkSet.taken[slot] && landmarkSet.keys[slot] != model)
        slot = (slot + 1) & (landmarkSlots - 1);
    landmarkSet.keys[slot] = model;
    landmarkSet.taken[slot] = true;
    uint32_t bit = landmarkFilterBit(model);
    landmarkSet.filter[bit / 64] |= uint64_t{1} << (bit % 64);
}

static void buildLandmarkSet() {
    for (uint32_t hash : landmarkNumericHashes)
        addLandmark(hash);
    for (const char* name : landmarkModelNames)
        addLandmark(static_cast<uint32_t>(callInt(native::nameHash, name)));
    landmarkSet.built = true;
}

bool isLandmarkModel(uint32_t model) {
    if (!landmarkSet.built) buildLandmarkSet();
    uint32_t bit = landmarkFilterBit(model);
    // A clear bit proves absence; a set one may be another model's, so the keys decide.
    if ((landmarkSet.filter[bit / 64] >> (bit % 64) & 1) == 0) return false;
    for (int slot = landmarkHome(model); landmarkSet.taken[slot]; slot = (slot + 1) & (landmarkSlots - 1)) {
        if (landmarkSet.keys[slot] == model) return true;
    }
    return false;
}

void forgetLandmarkHashes() {
    landmarkSet = LandmarkSet{};
}
