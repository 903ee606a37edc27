// What the world answers for each native, by its role: from the fields of the entity that the first
// argument names, or of World; a role not listed here answers zeros.
#include <string.h>

#include "world_state.h"

namespace sim {
namespace detail {
namespace {

bool listed(const std::vector<uint32_t>& models, uint32_t model) {
    for (uint32_t listedModel : models)
        if (listedModel == model) return true;
    return false;
}

} // namespace

// The lambdas decode the argument slots, and the cases then read the world or change it: holdCall
// and the releases set the held flag, loadingNoticeText appends a notice, and the releases,
// vehicleQuery and playerHorseQuery can write through addresses the caller passed. A handle that
// names no entity gives zeros, not an error.
Answer roleAnswer(Role role, const uint64_t* arguments, int count) {
    World& w = state().world;
    // An argument the caller did not push reads as 0, so arguments is never read at or past count,
    // and a missing address becomes null below.
    auto slot = [&](int i) { return i < count ? arguments[i] : 0; };
    // Keeps only the low 32 bits: 0x10000002A gives 42, and 0xFFFFFFFF gives -1.
    auto intAt = [&](int i) { return static_cast<int32_t>(static_cast<uint32_t>(slot(i))); };
    auto floatAt = [&](int i) { return readFloatSlot(slot(i)); };
    // Per-entity answers, from the entity the first argument names; zero for any other handle.
    auto entityInt = [&](int32_t Entity::*field) {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr ? entity->*field : 0);
    };
    auto entityTruth = [&](bool Entity::*field) {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->*field ? 1 : 0);
    };
    auto addressAt = [&](int i) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed an address into this slot
        return reinterpret_cast<void*>(slot(i));
    };

    switch (role) {
    case Role::playerCharacterQuery:
        return intAnswer(w.playerCharacter);
    case Role::playerIdQuery:
        return intAnswer(w.playerId);
    case Role::guardQuery:
        return intAnswer(w.guard);
    case Role::readinessTest:
        return intAnswer(w.readiness);
    case Role::loadingTest:
        return intAnswer(w.loading);
    case Role::gameTimer:
        return intAnswer(gameTime());
    case Role::positionQuery: {
        EntityHandle handle = intAt(0);
        // The player is checked before the entities: even when the character was also added as an
        // entity, World::playerPosition is the answer, not that entity's own position.
        if (handle == w.playerCharacter) return vectorAnswer(w.playerPosition);
        const Entity* entity = lookupEntity(handle);
        return entity != nullptr ? vectorAnswer(entity->position) : Answer{};
    }
    case Role::heldQuery: {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->held ? 1 : 0);
    }
    case Role::holdCall:
        if (Entity* entity = lookupEntity(intAt(0))) {
            // Noted only when the flag is about to change: holding an entity that is already held
            // adds no second entry.
            if (!entity->held) noteChange(ChangeKind::Held, *entity, native::holdCall);
            entity->held = true;
        }
        return Answer{};
    case Role::exclusionQuery: {
        // The game reads the whole slot: only a sign-extended handle names the entity.
        int64_t whole = static_cast<int64_t>(slot(0));
        // For handle -2, the slot 0xFFFFFFFFFFFFFFFE survives the narrowing and names the entity;
        // 0x00000000FFFFFFFE is 4294967294, narrows to -2, differs from it and so answers 0.
        bool names = whole == static_cast<int64_t>(static_cast<int32_t>(whole));
        const Entity* entity = names ? lookupEntity(static_cast<int32_t>(whole)) : nullptr;
        return word64Answer(entity != nullptr ? entity->excluded : 0);
    }
    case Role::objectRelease:
    case Role::pedRelease:
    case Role::vehicleRelease: {
        // The slot carries the address of the caller's handle variable, not the handle itself,
        // because a release may rewrite that variable.
        int32_t* place = static_cast<int32_t*>(addressAt(0));
        if (place == nullptr) return Answer{};
        EntityHandle handle;
        memcpy(&handle, place, sizeof handle);
        if (Entity* entity = lookupEntity(handle)) {
            // The role decides only which native the history names; the entity's kind is not
            // compared, so objectRelease lets go of a ped too.
            uint64_t byNative = role == Role::objectRelease ? native::objectRelease
                                : role == Role::pedRelease  ? native::pedRelease
                                                            : native::vehicleRelease;
            if (entity->held) noteChange(ChangeKind::Released, *entity, byNative);
            entity->held = false;
            // Runs even when the entity was not held. A handle that names no entity leaves the
            // caller's variable untouched.
            if (w.releaseRewritesSlot) memcpy(place, &entity->releaseWrites, sizeof entity->releaseWrites);
        }
        return Answer{};
    }
    case Role::distanceQuery:
        return floatAnswer(distance(Vector3{floatAt(0), floatAt(1), floatAt(2)},
                                    Vector3{floatAt(3), floatAt(4), floatAt(5)}));
    case Role::townTest:
        return intAnswer(inTown(Vector3{floatAt(0), floatAt(1), floatAt(2)}) ? 1 : 0);
    case Role::modelQuery: {
        const Entity* entity = lookupEntity(intAt(0));
        return word64Answer(entity != nullptr ? entity->model : 0);
    }
    case Role::corpseTest: {
        const Entity* entity = lookupEntity(intAt(0));
        return intAnswer(entity != nullptr && entity->corpse ? 1 : 0);
    }
    case Role::nameHash:
        return word64Answer(modelNameHash(static_cast<const char*>(addressAt(0))));
    case Role::loadingNoticeText: {
        const char* text = static_cast<const char*>(addressAt(0));
        std::vector<Notice>& notices = state().notices;
        // strnlen stops at 256 bytes, so longer text is cut and no byte beyond is read; once 10000
        // notices are stored, further ones are dropped, which bounds the memory a long run takes.
        if (text != nullptr && notices.size() < 10000)
            notices.push_back(Notice{gameTime(), std::string(text, strnlen(text, 256))});
        return Answer{};
    }
    case Role::vehicleQuery: {
        const Entity* vehicle = lookupEntity(intAt(0));
        if (vehicle == nullptr || !vehicle->writesVehicleQuery) return Answer{};
        // Value 0 goes through the address in slot 1 and value 1 through the one in slot 2; a null
        // address skips just its own value.
        for (int i = 0; i < 2; ++i)
            if (void* place = addressAt(1 + i))
                memcpy(place, &vehicle->vehicleQueryValues[i], sizeof(int32_t));
        return Answer{};
    }
    case Role::playerHorseQuery: {
        int32_t* place = static_cast<int32_t*>(addressAt(1));
        // Without a horse nothing is written, so the caller's variable keeps what it held before
        // the call.
        if (place != nullptr && w.playerHorse != 0) memcpy(place, &w.playerHorse, sizeof w.playerHorse);
        return Answer{};
    }
    case Role::pedKindQuery:
        return entityInt(&Entity::pedKind);
    case Role::horseBlockTest:
        return entityTruth(&Entity::horseBlocked);
    case Role::horseFreeTest:
        return entityTruth(&Entity::horseFree);
    case Role::horseModelTest:
        // Slot 0 is a model here, not a handle; the trip through int32_t and back keeps its 32
        // bits, so models with the top bit set still match.
        return intAnswer(listed(w.horseModels, static_cast<uint32_t>(intAt(0))) ? 1 : 0);
    case Role::vehicleModelExcluded:
        return intAnswer(listed(w.excludedVehicleModels, static_cast<uint32_t>(intAt(0))) ? 1 : 0);
    case Role::objectFilterFirst:
        return entityInt(&Entity::filterFirst);
    case Role::objectFilterSecond:
        return entityInt(&Entity::filterSecond);
    case Role::objectPassFirst:
        return entityInt(&Entity::passFirst);
    case Role::objectPassSecond:
        return entityInt(&Entity::passSecond);
    case Role::objectPassThird:
        return entityInt(&Entity::passThird);
    case Role::objectSkipLast:
        return entityInt(&Entity::skipLast);
    case Role::markerQuery:
        return entityInt(&Entity::marker);
    case Role::vehiclePedQuery:
        return entityInt(&Entity::driver);
    case Role::vehicleTermTest:
        return entityTruth(&Entity::term);
    case Role::vehicleIndexGuard:
        return entityTruth(&Entity::indexGuard);
    default:
        return Answer{}; // a known native whose neutral answer is zero
    }
}

} // namespace detail
} // namespace sim
