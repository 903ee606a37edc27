// The game's cleanup (sim.h): what nobody holds and lies far from the player long enough is cleared.
#include "world_state.h"

namespace sim {
namespace detail {

void runCleanup() {
    WorldState& s = state();
    World& w = s.world;
    if (w.cleanupDistance <= 0) {
        s.farSince.clear();
        return;
    }
    int round = ++s.cleanupRound;
    int32_t now = gameTime();
    size_t kept = 0;
    for (size_t i = 0; i < w.entities.size(); ++i) {
        Entity& entity = w.entities[i];
        bool far = entity.handle != w.playerCharacter && !entity.held &&
                   distance(entity.position, w.playerPosition) > w.cleanupDistance;
        if (far) {
            FarRecord& record = s.farSince.try_emplace(entity.handle, FarRecord{now, round}).first->second;
            record.seenAt = round;
            // Modulo 2^32: the game clock wraps.
            int32_t farFor =
                static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(record.since));
            if (farFor >= w.cleanupMs) {
                noteChange(ChangeKind::Cleared, entity, 0);
                s.cleared.push_back(entity);
                s.farSince.erase(entity.handle);
                continue;
            }
        }
        if (kept != i) w.entities[kept] = entity;
        ++kept;
    }
    w.entities.resize(kept);
    // Whatever was not seen far this round starts afresh when it is next.
    for (auto it = s.farSince.begin(); it != s.farSince.end();)
        it = it->second.seenAt == round ? std::next(it) : s.farSince.erase(it);
}

} // namespace detail
} // namespace sim
