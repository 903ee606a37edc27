// The handles of a run and the probes: the add ladders' things, laid at the start and read from
// the world's history at the end, and the range ladders' held pickups, laid before a frame and
// read after it.
#include <limits.h>

#include <algorithm>
#include <vector>

#include "playing.h"
#include "sim/things.h"

namespace player {

using namespace sim;

namespace {

const char probeModel[] = "w_pistol_volcanic01";

EntityHandle rungs(const Ladder& ladder) {
    return ladder.empty() ? 0 : ladder.to - ladder.from + 1;
}

Vector3 along(Vector3 from, const Ladder& ladder, int distance) {
    return Vector3{from.x + ladder.dx * static_cast<float>(distance),
                   from.y + ladder.dy * static_cast<float>(distance), from.z};
}

// The world's entities of the handles first .. first + count - 1, by handle; nullptr where none.
std::vector<const Entity*> entitiesOf(EntityHandle first, EntityHandle count) {
    std::vector<const Entity*> found(static_cast<size_t>(count), nullptr);
    for (const Entity& entity : world().entities) {
        if (entity.handle < first || entity.handle - first >= count) continue;
        const Entity*& slot = found[static_cast<size_t>(entity.handle - first)];
        if (slot == nullptr) slot = &entity;
    }
    return found;
}

// The farthest whole distance at which the ladder's probes were kept (held), and whether exactly
// the nearer ones were.
void readLadder(const Ladder& ladder, EntityHandle first, int* range, bool* monotone) {
    int farthestKept = ladder.from - 1;
    int nearestReleased = ladder.to + 1;
    std::vector<const Entity*> probes = entitiesOf(first, rungs(ladder));
    for (int d = ladder.from; d <= ladder.to; ++d) {
        const Entity* probe = probes[static_cast<size_t>(d - ladder.from)];
        bool kept = probe != nullptr && probe->held;
        if (kept) farthestKept = std::max(farthestKept, d);
        if (!kept) nearestReleased = std::min(nearestReleased, d);
    }
    *range = farthestKept;
    *monotone = farthestKept < nearestReleased;
}

void readAddLadder(const Ladder& ladder, EntityHandle first, AddProbeResult& result) {
    if (ladder.empty()) return;
    std::vector<bool> held(static_cast<size_t>(rungs(ladder)), false);
    for (const Change& change : history()) {
        if (change.kind != ChangeKind::Held || change.handle < first ||
            change.handle - first >= rungs(ladder))
            continue;
        held[static_cast<size_t>(change.handle - first)] = true;
    }
    int farthest = ladder.from - 1, nearestNot = ladder.to + 1;
    for (int d = ladder.from; d <= ladder.to; ++d) {
        if (held[static_cast<size_t>(d - ladder.from)]) {
            farthest = d;
            ++result.held;
        } else {
            nearestNot = std::min(nearestNot, d);
        }
    }
    result.range = farthest;
    result.monotone = farthest < nearestNot;
}

} // namespace

// The blocks one after another, each as long as its count: the parser's bounds (a million things,
// ladders of at most 100001 rungs) keep the last of them far below the largest handle.
HandleBlocks handleBlocks(const Scenario& scenario) {
    static_assert(firstThing + 1000000LL + 4 * 100001LL < INT_MAX);
    HandleBlocks b;
    b.things = firstThing;
    b.weaponAdd = b.things + static_cast<EntityHandle>(scenario.placements.size());
    b.horseAdd = b.weaponAdd + rungs(scenario.weaponAddLadder);
    b.townProbe = b.horseAdd + rungs(scenario.horseAddLadder);
    b.wildProbe = b.townProbe + rungs(scenario.townLadder);
    b.end = b.wildProbe + rungs(scenario.wildLadder);
    return b;
}

ThingRun* thingOf(Playing& p, EntityHandle handle) {
    if (handle < p.blocks.things || handle >= p.blocks.weaponAdd) return nullptr;
    return &p.run.things[static_cast<size_t>(handle - p.blocks.things)];
}

void layAddProbes(const Scenario& scenario, const HandleBlocks& blocks, Vector3 player) {
    const Ladder& pickups = scenario.weaponAddLadder;
    for (int d = pickups.from; d <= pickups.to; ++d)
        addThing(ThingKind::Weapon, blocks.weaponAdd + (d - pickups.from), along(player, pickups, d),
                 probeModel);
    const Ladder& horses = scenario.horseAddLadder;
    for (int d = horses.from; d <= horses.to; ++d)
        addThing(ThingKind::Horse, blocks.horseAdd + (d - horses.from), along(player, horses, d));
}

void layRangeProbes(const Playing& p) {
    const Scenario& scenario = p.scenario;
    for (const Ladder* ladder : {&scenario.townLadder, &scenario.wildLadder}) {
        EntityHandle first = ladder == &scenario.wildLadder ? p.blocks.wildProbe : p.blocks.townProbe;
        for (int d = ladder->from; d <= ladder->to; ++d)
            addThing(ThingKind::Weapon, first + (d - ladder->from), along(world().playerPosition, *ladder, d),
                     probeModel)
                .held = true;
    }
}

ProbeResult readRangeProbes(const Playing& p, int32_t t, bool observed) {
    ProbeResult probe;
    probe.atMs = t;
    probe.observed = observed;
    readLadder(p.scenario.townLadder, p.blocks.townProbe, &probe.town, &probe.townMonotone);
    readLadder(p.scenario.wildLadder, p.blocks.wildProbe, &probe.wild, &probe.wildMonotone);
    std::vector<Entity>& entities = world().entities;
    const EntityHandle first = p.blocks.townProbe, end = p.blocks.end;
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [&](const Entity& e) { return e.handle >= first && e.handle < end; }),
                   entities.end());
    return probe;
}

void readAddProbes(Playing& p) {
    readAddLadder(p.scenario.weaponAddLadder, p.blocks.weaponAdd, p.run.weaponAdd);
    readAddLadder(p.scenario.horseAddLadder, p.blocks.horseAdd, p.run.horseAdd);
}

} // namespace player
