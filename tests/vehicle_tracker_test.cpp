// The vehicle tracker: the exact calls around the sweep's branches, the hold condition, the
// wagon-fence release and the index block.
#include "core/roster.h"
#include "trackers/vehicle_tracker.h"
#include "support.h"

using namespace test;
using sim::Kind;

namespace {

constexpr EntityHandle player = 1;
constexpr EntityHandle wagon = 0x40;
constexpr EntityHandle otherWagon = 0x41;
constexpr EntityHandle driver = 0x90;
constexpr int32_t wagonModel = 0x5A5A;
constexpr int32_t wagonMarker = 14594;
constexpr Vector3 origin{0, 0, 0};

std::vector<Step> pass(const std::vector<Step>& vehicleSteps, bool guardOn = false) {
    return sweepPass(Kind::Vehicle, player, vehicleSteps, guardOn);
}

// Position, vehicle query, held query.
std::vector<Step> opening(EntityHandle vehicle) {
    return {positionOf(vehicle),
            call(native::vehicleQuery, {arg(vehicle), arg(&vehicleQueryFirst), arg(&vehicleQuerySecond)}),
            heldOf(vehicle)};
}
// The four values of the hold decision of a vehicle that is not held.
std::vector<Step> decision(EntityHandle vehicle, Vector3 position) {
    return {call(native::modelQuery, {arg(vehicle)}), call(native::vehicleModelExcluded, {arg(wagonModel)}),
            call(native::markerQuery, {arg(vehicle)}), distance(origin, position)};
}
Step termOf(EntityHandle vehicle) {
    return call(native::vehicleTermTest, {arg(vehicle), arg(-1)});
}
std::vector<Step> driverIsCorpse(EntityHandle vehicle) {
    return {call(native::vehiclePedQuery, {arg(vehicle)}), call(native::corpseTest, {arg(driver), arg(1)})};
}
Step indexGuardOf(EntityHandle vehicle) {
    return call(native::vehicleIndexGuard, {arg(vehicle)});
}
// The index handles are answered as vehicle * 16 + index (see ready()).
std::vector<Step> indexBlock(EntityHandle vehicle) {
    std::vector<Step> steps = {indexGuardOf(vehicle)};
    for (int32_t index = 0; index < 4; ++index) {
        steps.push_back(call(native::vehicleIndexedEntity, {arg(vehicle), arg(index)}));
        steps.push_back(call(native::entityOptionCall, {arg(vehicle * 16 + index), arg(287), arg(1)}));
    }
    return steps;
}
Step playerVehicle() {
    return call(native::playerVehicleQuery, {arg(player), arg(1)});
}
Step playerMarker() {
    return call(native::markerQuery, {arg(player)});
}

// The vehicle query writes these through their addresses for every vehicle.
void vehicleQueryWrites(int32_t first, int32_t second) {
    sim::answer(native::vehicleQuery, [=](const sim::NativeArguments& a) {
        *a.pointerAt<int32_t>(1) = first;
        *a.pointerAt<int32_t>(2) = second;
        return sim::Answer{};
    });
}

// The wagon-fence conditions: the name test, the player's vehicle, the player's marker.
void wagonFence(int32_t nameTest, EntityHandle playersVehicle, int32_t marker) {
    sim::answer(native::namedAssetTest, sim::intAnswer(nameTest));
    sim::answer(native::playerVehicleQuery, sim::intAnswer(playersVehicle));
    sim::answerFor(native::markerQuery, player, sim::intAnswer(marker));
}

sim::Entity& addWagon(EntityHandle handle, Vector3 position, bool held) {
    sim::Entity& entity = sim::addEntity(Kind::Vehicle, handle, position);
    entity.model = wagonModel;
    entity.held = held;
    return entity;
}

struct VehicleTrackerTest : HostTest {
    uint64_t fenceName = 0; // the address the tracker passed for "generic_wagon_fence_core"

    void SetUp() override {
        HostTest::SetUp();
        ready();
    }
    static void ready() {
        readyToTrack();
        vehicleQueryFirst = 0;
        vehicleQuerySecond = 0;
        sim::answer(native::vehicleIndexedEntity, [](const sim::NativeArguments& a) {
            return sim::intAnswer(a.intAt(0) * 16 + a.intAt(1));
        });
    }
    std::vector<sim::Event> onePass() {
        std::vector<sim::Event> events = test::onePass(vehicleTracker);
        fenceName = 0;
        for (const sim::Event& event : events) {
            if (event.hash != native::namedAssetTest || event.arguments.size() != 1) continue;
            fenceName = event.arguments[0];
            EXPECT_STREQ(reinterpret_cast<const char*>(fenceName), "generic_wagon_fence_core");
            break;
        }
        return events;
    }
    Step fenceTest() const { return call(native::namedAssetTest, {fenceName}); }
    // The closing steps when the wagon fence stops at its name test and the index block at its guard.
    std::vector<Step> plainClosing(EntityHandle vehicle) const {
        return {fenceTest(), indexGuardOf(vehicle)};
    }
};

TEST_F(VehicleTrackerTest, CountOfZeroOrLessStillAsksThePlayersPositionAndNoVehicleNative) {
    for (int count : {0, -1}) {
        SCOPED_TRACE(count);
        sim::reset();
        ready();
        addWagon(wagon, at(10), false);
        sim::overrideCount(Kind::Vehicle, count);
        expectSteps(onePass(), pass({}));
    }
}

TEST_F(VehicleTrackerTest, MarkerOrExcludedModelKeepsAVehicleFromBeingHeld) {
    struct Case {
        const char* name;
        int32_t marker;
        int32_t modelExcluded;
        bool heldAfter;
    };
    const Case cases[] = {
        {"the marker 14594", wagonMarker, 0, false},
        {"an excluded model", 0, 1, false},
        {"both", wagonMarker, 1, false},
        {"a marker next to it: held", wagonMarker - 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addWagon(wagon, at(10), false);
        sim::answerFor(native::markerQuery, wagon, sim::intAnswer(c.marker));
        sim::answerFor(native::vehicleModelExcluded, wagonModel, sim::intAnswer(c.modelExcluded));
        sim::answerFor(native::vehicleTermTest, wagon, sim::intAnswer(1));
        std::vector<sim::Event> events = onePass();
        // Kept from the hold, it goes to the release branch, which leaves a vehicle that is not held
        // alone; the distance is the one the decision measured.
        std::vector<Step> branch =
            c.heldAfter ? std::vector<Step>{termOf(wagon), townTestAt(at(10)), guard(), holdOf(wagon)}
                        : std::vector<Step>{townTestAt(at(10))};
        expectSteps(events,
                    pass(join({opening(wagon), decision(wagon, at(10)), branch, plainClosing(wagon)})));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
    }
}

TEST_F(VehicleTrackerTest, HoldConditionInTownsAndInTheWilderness) {
    struct Case {
        const char* name;
        int32_t term;      // 0xE052C1B1CAA4ECE4
        bool driverCorpse; // the corpse test on the ped 0x2963B5C1637E8A27 gives
        bool inTown;
        int32_t second;     // what the vehicle query writes to vehicleQuerySecond
        int32_t indexGuard; // 0xEA44E97849E9F3DD
        std::vector<Step> steps;
        bool heldAfter;
    };
    const Vector3 p = at(10);
    const std::vector<Step> noTerm = join({{termOf(wagon)}, driverIsCorpse(wagon)});
    const std::vector<Step> hold = {guard(), holdOf(wagon)};
    const Case cases[] = {
        {"wilderness, T by its first native: held, no ped asked", 1, false, false, 1, 1,
         join({{termOf(wagon), townTestAt(p)}, hold}), true},
        {"wilderness, T by a corpse at the reins", 0, true, false, 1, 1,
         join({noTerm, {townTestAt(p)}, hold}), true},
        {"wilderness, no T, second written zero", 0, false, false, 0, 1,
         join({noTerm, {townTestAt(p)}, hold}), true},
        {"wilderness, no T, second set, 0xEA44E97849E9F3DD zero", 0, false, false, 1, 0,
         join({noTerm, {townTestAt(p), indexGuardOf(wagon)}, hold}), true},
        {"wilderness, no T, second set, 0xEA44E97849E9F3DD set: neither branch", 0, false, false, 1, 1,
         join({noTerm, {townTestAt(p), indexGuardOf(wagon)}}), false},
        {"town, T, second set, 0xEA44E97849E9F3DD set: neither branch",
         1,
         false,
         true,
         1,
         1,
         {termOf(wagon), townTestAt(p), indexGuardOf(wagon)},
         false},
        {"town, T, second written zero", 1, false, true, 0, 1, join({{termOf(wagon), townTestAt(p)}, hold}),
         true},
        {"town, no T, 0xEA44E97849E9F3DD zero", 0, false, true, 1, 0,
         join({noTerm, {townTestAt(p), indexGuardOf(wagon)}, hold}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addWagon(wagon, p, false);
        if (c.inTown) sim::world().towns.push_back({p.x, 0, 5});
        sim::answerFor(native::vehicleTermTest, wagon, sim::intAnswer(c.term));
        sim::answerFor(native::vehiclePedQuery, wagon, sim::intAnswer(driver));
        sim::answerFor(native::corpseTest, driver, sim::intAnswer(c.driverCorpse ? 1 : 0));
        sim::answerFor(native::vehicleIndexGuard, wagon, sim::intAnswer(c.indexGuard));
        vehicleQueryWrites(0x77, c.second);
        vehicleQuerySecond = c.second == 0 ? 1 : 0; // what a read before the query would see
        std::vector<sim::Event> events = onePass();
        std::vector<Step> closing =
            join({{fenceTest()}, c.indexGuard ? indexBlock(wagon) : std::vector<Step>{indexGuardOf(wagon)}});
        expectSteps(events, pass(join({opening(wagon), decision(wagon, p), c.steps, closing})));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
        EXPECT_EQ(vehicleQueryFirst, 0x77);
    }
}

TEST_F(VehicleTrackerTest, SecondQueryValueIsTheOneWrittenForThisVehicleOrKeptFromTheLast) {
    // No T and 0xEA44E97849E9F3DD set for all three: only vehicleQuerySecond decides.
    const EntityHandle wagons[] = {0x40, 0x41, 0x42};
    for (EntityHandle handle : wagons) {
        addWagon(handle, at(10), false);
        sim::answerFor(native::vehicleIndexGuard, handle, sim::intAnswer(1));
    }
    auto writes = [](int32_t second) {
        return [=](const sim::NativeArguments& a) {
            *a.pointerAt<int32_t>(2) = second;
            return sim::Answer{};
        };
    };
    sim::answerFor(native::vehicleQuery, 0x40, writes(0));
    sim::answerFor(native::vehicleQuery, 0x41, writes(1));
    // 0x42: the query writes nothing, so the value written for 0x41 stands.
    vehicleQuerySecond = 1;
    onePass();
    EXPECT_TRUE(sim::findEntity(0x40)->held);
    EXPECT_FALSE(sim::findEntity(0x41)->held);
    EXPECT_FALSE(sim::findEntity(0x42)->held);
    EXPECT_EQ(vehicleQuerySecond, 1);
}

TEST_F(VehicleTrackerTest, WagonFenceReleaseNeedsAllThreeConditionsAndNothingElse) {
    struct Case {
        const char* name;
        int32_t nameTest;
        EntityHandle playersVehicle;
        int32_t playersMarker;
        bool guardOn;
        std::vector<Step> fenceCalls; // after the name test
        bool heldAfter;
    };
    const Case cases[] = {
        {"name test zero", 0, wagon, wagonMarker, false, {}, true},
        {"the player sits on another vehicle", 1, otherWagon, wagonMarker, false, {playerVehicle()}, true},
        {"the player's marker differs",
         1,
         wagon,
         wagonMarker - 1,
         false,
         {playerVehicle(), playerMarker()},
         true},
        {"all three: released without guard, held or exclusion query",
         1,
         wagon,
         wagonMarker,
         false,
         {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         false},
        {"all three while the guard query is nonzero: released",
         1,
         wagon,
         wagonMarker,
         true,
         {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addWagon(wagon, at(30), true); // held and well within the deletion range
        sim::answerFor(native::markerQuery, wagon, sim::intAnswer(0));
        wagonFence(c.nameTest, c.playersVehicle, c.playersMarker);
        sim::world().guard = c.guardOn ? 1 : 0;
        std::vector<sim::Event> events = onePass();
        expectSteps(events, pass(join({opening(wagon),
                                       {townTestAt(at(30)), distance(origin, at(30)), fenceTest()},
                                       c.fenceCalls,
                                       {indexGuardOf(wagon)}}),
                                 c.guardOn));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
    }
}

TEST_F(VehicleTrackerTest, AVehicleHeldInThePassIsReleasedAgainByTheWagonFence) {
    addWagon(wagon, at(10), false);
    sim::answerFor(native::vehicleTermTest, wagon, sim::intAnswer(1));
    wagonFence(1, wagon, wagonMarker);
    std::vector<sim::Event> events = onePass();
    expectSteps(events, pass(join({opening(wagon),
                                   decision(wagon, at(10)),
                                   {termOf(wagon), townTestAt(at(10)), guard(), holdOf(wagon), fenceTest(),
                                    playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0),
                                    indexGuardOf(wagon)}})));
    EXPECT_FALSE(sim::findEntity(wagon)->held);
}

TEST_F(VehicleTrackerTest, WagonFenceAfterAReleaseThatRewroteTheSlotUsesTheRewrittenSlot) {
    // The first release leaves otherWagon in the slot; a release of otherWagon leaves 0x42 there.
    struct Case {
        const char* name;
        EntityHandle playersVehicle;
        std::vector<Step> fenceCalls; // after the name test
        EntityHandle slotAtLast;      // what the index block finds in the slot
        bool rewrittenHeldAfter;
    };
    const Case cases[] = {
        {"the player's vehicle is what the slot now holds: released again",
         otherWagon,
         {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         0x42,
         false},
        {"the player's vehicle is the one released first: no second release",
         wagon,
         {playerVehicle()},
         otherWagon,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        sim::world().releaseRewritesSlot = true;
        addWagon(wagon, at(900), true).releaseWrites = otherWagon;
        sim::Entity& rewritten = addWagon(otherWagon, at(900), true);
        rewritten.listed = false;
        rewritten.releaseWrites = 0x42;
        wagonFence(1, c.playersVehicle, wagonMarker);
        std::vector<sim::Event> events = onePass();
        expectSteps(events,
                    pass(join({opening(wagon),
                               {townTestAt(at(900)), distance(origin, at(900)), guard(), exclusionOf(wagon),
                                releaseOf(native::vehicleRelease, 0), fenceTest()},
                               c.fenceCalls,
                               {indexGuardOf(c.slotAtLast)}})));
        EXPECT_FALSE(sim::findEntity(wagon)->held);
        EXPECT_EQ(sim::findEntity(otherWagon)->held, c.rewrittenHeldAfter);
    }
}

TEST_F(VehicleTrackerTest, IndexBlockForEveryVehicleNearOrFarHeldOrNotAndWithHoldsGated) {
    struct Case {
        const char* name;
        float x;
        bool held;
        bool healthy;
        bool guardOn;
        std::vector<Step> branch; // between the opening and the wagon fence
        bool heldAfter;
    };
    auto near = [](std::vector<Step> tail) { return join({decision(wagon, at(60)), tail}); };
    const Case cases[] = {
        {"exactly at the add range, held in this pass", 60, false, true, false,
         near({termOf(wagon), townTestAt(at(60)), guard(), holdOf(wagon)}), true},
        {"near, frame-rate gate closed", 60, false, false, false, near({termOf(wagon), townTestAt(at(60))}),
         false},
        {"near, guard query nonzero", 60, false, true, true,
         near({termOf(wagon), townTestAt(at(60)), guard()}), false},
        {"beyond the add range", 100, false, true, false,
         join({decision(wagon, at(100)), {townTestAt(at(100))}}), false},
        {"held, within the deletion range",
         30,
         true,
         true,
         false,
         {townTestAt(at(30)), distance(origin, at(30))},
         true},
        {"held, far, released while the frame-rate gate is closed",
         900,
         true,
         false,
         false,
         {townTestAt(at(900)), distance(origin, at(900)), guard(), exclusionOf(wagon),
          releaseOf(native::vehicleRelease, 0)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        sharedState.frameRateHealthy = c.healthy;
        sim::world().guard = c.guardOn ? 1 : 0;
        addWagon(wagon, at(c.x), c.held);
        sim::answerFor(native::vehicleTermTest, wagon, sim::intAnswer(1));
        sim::answerFor(native::vehicleIndexGuard, wagon, sim::intAnswer(1));
        std::vector<sim::Event> events = onePass();
        expectSteps(events,
                    pass(join({opening(wagon), c.branch, {fenceTest()}, indexBlock(wagon)}), c.guardOn));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
    }
}

} // namespace
