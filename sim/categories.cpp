/*
 * Holds the constant table that ties each tracker to its pool, release native, flag and kinds, and
 * two linear searches that turn a thing's kind or a roster index into a row index. Rows must stay
 * in the order of the Category enum, since the row index is the category.
 */
#include "categories.h"

#include "host/natives.h"

namespace sim {

// clang-format off
constexpr CategoryRow categoryRows[categoryCount] = {
    {"objects",  "object tracker",  0, Pool::Object,  native::objectRelease,  false, &SharedState::trackObjects,      {ThingKind::LooseObject, ThingKind::Landmark}},
    {"weapons",  "weapon tracker",  2, Pool::Pickup,  native::objectRelease,  false, &SharedState::trackWeapons,      {ThingKind::Weapon, ThingKind::Count}},
    {"corpses",  "corpse tracker",  1, Pool::Ped,     native::pedRelease,     false, &SharedState::trackCorpses,      {ThingKind::Corpse, ThingKind::Count}},
    {"vehicles", "vehicle tracker", 3, Pool::Vehicle, native::vehicleRelease, false, &SharedState::trackVehicles,     {ThingKind::Wagon, ThingKind::Count}},
    {"horses",   "horse tracker",   4, Pool::Ped,     native::pedRelease,     true,  &SharedState::trackLivingHorses, {ThingKind::Horse, ThingKind::Count}},
};
// clang-format on
static_assert(categoryRows[categoryCount - 1].name != nullptr, "a row for every category");

// ThingKind::Count fills unused slots, so passing it would match the weapons row, the first with a
// spare slot.
int categoryOf(ThingKind kind) {
    for (int c = 0; c < categoryCount; ++c)
        for (ThingKind kept : categoryRows[c].things)
            if (kept == kind) return c;
    return categoryCount;
}

// Roster order differs from row order: script 2 gives row 1, weapons, and script 1 gives row 2,
// corpses.
int categoryOfScript(int script) {
    for (int c = 0; c < categoryCount; ++c)
        if (categoryRows[c].script == script) return c;
    return categoryCount;
}

} // namespace sim
