// The vehicle tracker: the exact calls around the sweep's branches, the hold condition, the
// wagon-fence release and the index block.
#include "core/roster.h"
#include "trackers/vehicle_tracker.h"
#include "support.h"

using namespace test;
using sim::Pool;

namespace {

// The handles stay clear of the answers that arrange() makes up as vehicle * 16 + index: 0x40
// gives 0x400 and up, above the player, the wagons and the driver, so an index handle in a step
// cannot be mistaken for one of them.
constexpr EntityHandle player = 1;
constexpr EntityHandle wagon = 0x40;
constexpr EntityHandle otherWagon = 0x41;
constexpr EntityHandle driver = 0x90;
const int32_t wagonModel = static_cast<int32_t>(sim::thingModel(sim::ThingKind::Wagon));
constexpr Vector3 origin{0, 0, 0};

std::vector<Step> pass(const std::vector<Step>& vehicleSteps, bool guardOn = false) {
    return sweepPass(Pool::Vehicle, player, vehicleSteps, guardOn);
}

// Position, vehicle query, held query.
std::vector<Step> opening(EntityHandle vehicle) {
    // The two addresses are those of the tracker's state fields, so the step fails if the query is
    // pointed at locals instead.
    return {positionOf(vehicle),
            call(native::vehicleQuery, {arg(vehicle), arg(&vehicleTrackerState.vehicleQueryFirst),
                                        arg(&vehicleTrackerState.vehicleQuerySecond)}),
            heldOf(vehicle)};
}
// The four values of the hold decision of a vehicle that is not held.
std::vector<Step> decision(EntityHandle vehicle, Vector3 position) {
    // All four are expected even where the marker, the model or the distance rules the hold out:
    // the rows for those cases still list them in full.
    return {call(native::modelQuery, {arg(vehicle)}), call(native::vehicleModelExcluded, {arg(wagonModel)}),
            call(native::markerQuery, {arg(vehicle)}), distance(origin, position)};
}
Step termOf(EntityHandle vehicle) {
    // Expected for a vehicle that passed the marker, model and range checks; the rows that fail
    // one of these go straight to the town test.
    return call(native::vehicleTermTest, {arg(vehicle), arg(-1)});
}
std::vector<Step> driverIsCorpse(EntityHandle vehicle) {
    // Follows a term test that gave zero. The ped query has to answer driver, so a test that uses
    // these steps sets the vehicle's driver field first.
    return {call(native::vehiclePedQuery, {arg(vehicle)}), call(native::corpseTest, {arg(driver), arg(1)})};
}
Step indexGuardOf(EntityHandle vehicle) {
    // This guard can be asked twice for one vehicle in a pass: in the hold condition, when nothing
    // before it has settled the hold, and at the head of the index block.
    return call(native::vehicleIndexGuard, {arg(vehicle)});
}
// The index handles are answered as vehicle * 16 + index (see arrange()).
std::vector<Step> indexBlock(EntityHandle vehicle) {
    // The guard comes first, and the steps after it apply when it is nonzero; with a zero guard
    // the block ends after this one call. For vehicle 0x40, index 0 stands for handle 0x400 and
    // each further index for the next one.
    std::vector<Step> steps = {indexGuardOf(vehicle)};
    for (int32_t index = 0; index < game::vehicleIndexCount; ++index) {
        steps.push_back(call(native::vehicleIndexedEntity, {arg(vehicle), arg(index)}));
        steps.push_back(call(native::entityOptionCall,
                             {arg(vehicle * 16 + index), arg(game::vehicleIndexOption), arg(1)}));
    }
    return steps;
}
Step playerVehicle() {
    // Second fence condition, asked once the name test is nonzero; its answer is compared with the
    // handle in the tracker's slot.
    return call(native::playerVehicleQuery, {arg(player), arg(1)});
}
Step playerMarker() {
    return call(native::markerQuery, {arg(player)});
}

// The vehicle query writes these through its addresses for this vehicle.
void vehicleQueryWrites(sim::Entity& vehicle, int32_t first, int32_t second) {
    // Without this flag the query leaves both addresses alone, which the third wagon of the test
    // on the second query value relies on.
    vehicle.writesVehicleQuery = true;
    vehicle.vehicleQueryValues[0] = first;
    vehicle.vehicleQueryValues[1] = second;
}

// The wagon-fence conditions: the name test, the player's vehicle, the player's marker (the player's
// character, which no enumeration lists).
void wagonFence(int32_t nameTest, EntityHandle playersVehicle, int32_t marker) {
    sim::answer(native::namedAssetTest, sim::intAnswer(nameTest));
    sim::answer(native::playerVehicleQuery, sim::intAnswer(playersVehicle));
    sim::Entity& character = sim::addThing(sim::ThingKind::Person, player, origin);
    character.listed = false;
    character.marker = marker;
}

sim::Entity& addWagon(EntityHandle handle, Vector3 position, bool held) {
    sim::Entity& entity = sim::addThing(sim::ThingKind::Wagon, handle, position);
    entity.held = held;
    return entity;
}

// Fixture that ties the expected name test to the address the tracker really passed. onePass() has
// to run before fenceTest() or plainClosing() is called, because both build on the fenceName it
// stores.
struct VehicleTrackerTest : HostTest {
    uint64_t fenceName = 0; // the address the tracker passed for game::wagonFenceName

    void arrange() override {
        readyToTrack();
        // A computed answer instead of a fixed one gives the indexes of a vehicle handles of their
        // own, so an option call on the wrong index shows as a wrong step.
        sim::answer(native::vehicleIndexedEntity, [](const sim::NativeArguments& a) {
            return sim::intAnswer(a.intAt(0) * 16 + a.intAt(1));
        });
    }
    std::vector<sim::Event> onePass() {
        std::vector<sim::Event> events = test::onePass(vehicleTracker);
        // Cleared so that a pass without a name test leaves zero and not the address from an
        // earlier row.
        fenceName = 0;
        for (const sim::Event& event : events) {
            // The size is checked before arguments[0] is read. The steps compare addresses, so the
            // text behind the address is checked separately below.
            if (event.hash != native::namedAssetTest || event.arguments.size() != 1) continue;
            fenceName = event.arguments[0];
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed the name's address
            EXPECT_STREQ(reinterpret_cast<const char*>(fenceName), game::wagonFenceName);
            break;
        }
        return events;
    }
    // The address is known after a pass, so the case tables, which are built before it, leave the
    // name test out and the tests add it when they put the expectation together.
    Step fenceTest() const { return call(native::namedAssetTest, {fenceName}); }
    // The closing steps when the wagon fence stops at its name test and the index block at its guard.
    std::vector<Step> plainClosing(EntityHandle vehicle) const {
        return {fenceTest(), indexGuardOf(vehicle)};
    }
};

// A wagon stands close by on purpose: a sweep that ignored the overridden count would reach it and
// add its opening steps. The -1 row shows that a negative count is treated like zero.
TEST_F(VehicleTrackerTest, CountOfZeroOrLessStillAsksThePlayersPositionAndNoVehicleNative) {
    for (int count : {0, -1}) {
        SCOPED_TRACE(count);
        startFresh();
        addWagon(wagon, at(10), false);
        sim::overrideCount(Pool::Vehicle, count);
        expectSteps(onePass(), pass({}));
    }
}

// Term is set and the distance is 10, so marker and model are what decides. The last row uses the
// wagon marker less one and is held, which shows that a neighbouring value does not exclude a
// vehicle.
TEST_F(VehicleTrackerTest, MarkerOrExcludedModelKeepsAVehicleFromBeingHeld) {
    struct Case {
        const char* name;
        int32_t marker;
        int32_t modelExcluded;
        bool heldAfter;
    };
    const Case cases[] = {
        {.name = "the wagon marker", .marker = game::wagonMarker, .modelExcluded = 0, .heldAfter = false},
        {.name = "an excluded model", .marker = 0, .modelExcluded = 1, .heldAfter = false},
        {.name = "both", .marker = game::wagonMarker, .modelExcluded = 1, .heldAfter = false},
        {.name = "a marker next to it: held",
         .marker = game::wagonMarker - 1,
         .modelExcluded = 0,
         .heldAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::Entity& vehicle = addWagon(wagon, at(10), false);
        vehicle.marker = c.marker;
        vehicle.term = true;
        if (c.modelExcluded) sim::world().excludedVehicleModels = {static_cast<uint32_t>(wagonModel)};
        // The pass runs in a statement of its own: plainClosing() reads the fenceName it sets, and
        // C++ does not fix the order in which function arguments are evaluated.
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

// The rows together give the condition: held when the second query value is zero, when the index
// guard is zero, or in the wilderness when the term test or the corpse test is nonzero. In a town
// the term test is not enough. The steps also pin the order: term, ped and corpse, town, then the
// index guard if the hold is still open.
TEST_F(VehicleTrackerTest, HoldConditionInTownsAndInTheWilderness) {
    struct Case {
        const char* name;
        int32_t term;      // the term test
        bool driverCorpse; // what the corpse test gives for the vehicle's ped
        bool inTown;
        int32_t second;     // what the vehicle query writes to vehicleQuerySecond
        int32_t indexGuard; // the index guard
        std::vector<Step> steps;
        bool heldAfter;
    };
    const Vector3 p = at(10);
    const std::vector<Step> noTerm = join({{termOf(wagon)}, driverIsCorpse(wagon)});
    const std::vector<Step> hold = {guard(), holdOf(wagon)};
    const Case cases[] = {
        {.name = "wilderness, T by the term test: held, no ped asked",
         .term = 1,
         .driverCorpse = false,
         .inTown = false,
         .second = 1,
         .indexGuard = 1,
         .steps = join({{termOf(wagon), townTestAt(p)}, hold}),
         .heldAfter = true},
        {.name = "wilderness, T by a corpse at the reins",
         .term = 0,
         .driverCorpse = true,
         .inTown = false,
         .second = 1,
         .indexGuard = 1,
         .steps = join({noTerm, {townTestAt(p)}, hold}),
         .heldAfter = true},
        {.name = "wilderness, no T, second written zero",
         .term = 0,
         .driverCorpse = false,
         .inTown = false,
         .second = 0,
         .indexGuard = 1,
         .steps = join({noTerm, {townTestAt(p)}, hold}),
         .heldAfter = true},
        {.name = "wilderness, no T, second set, the index guard zero",
         .term = 0,
         .driverCorpse = false,
         .inTown = false,
         .second = 1,
         .indexGuard = 0,
         .steps = join({noTerm, {townTestAt(p), indexGuardOf(wagon)}, hold}),
         .heldAfter = true},
        {.name = "wilderness, no T, second set, the index guard set: neither branch",
         .term = 0,
         .driverCorpse = false,
         .inTown = false,
         .second = 1,
         .indexGuard = 1,
         .steps = join({noTerm, {townTestAt(p), indexGuardOf(wagon)}}),
         .heldAfter = false},
        {.name = "town, T, second set, the index guard set: neither branch",
         .term = 1,
         .driverCorpse = false,
         .inTown = true,
         .second = 1,
         .indexGuard = 1,
         .steps = {termOf(wagon), townTestAt(p), indexGuardOf(wagon)},
         .heldAfter = false},
        {.name = "town, T, second written zero",
         .term = 1,
         .driverCorpse = false,
         .inTown = true,
         .second = 0,
         .indexGuard = 1,
         .steps = join({{termOf(wagon), townTestAt(p)}, hold}),
         .heldAfter = true},
        {.name = "town, no T, the index guard zero",
         .term = 0,
         .driverCorpse = false,
         .inTown = true,
         .second = 1,
         .indexGuard = 0,
         .steps = join({noTerm, {townTestAt(p), indexGuardOf(wagon)}, hold}),
         .heldAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::Entity& vehicle = addWagon(wagon, p, false);
        if (c.inTown) sim::world().towns.push_back({p.x, 0, 5});
        vehicle.term = c.term != 0;
        vehicle.driver = driver;
        vehicle.indexGuard = c.indexGuard != 0;
        vehicleQueryWrites(vehicle, 0x77, c.second);
        // The kind added here decides the corpse test's answer. Unlisted, the driver stays out of
        // the pool enumerations and adds no steps of its own to the pass.
        sim::addThing(c.driverCorpse ? sim::ThingKind::Corpse : sim::ThingKind::Person, driver, p).listed =
            false;
        // The opposite of what the query will write. In the rows with second 0 and the index guard
        // set, a read before the query would see 1, ask the guard and leave the wagon free, so
        // both the steps and heldAfter would fail.
        vehicleTrackerState.vehicleQuerySecond =
            c.second == 0 ? 1 : 0; // what a read before the query would see
        std::vector<sim::Event> events = onePass();
        // The index block depends on its guard and not on the hold: the rows that leave the wagon
        // free with the guard set still expect the whole block.
        std::vector<Step> closing =
            join({{fenceTest()}, c.indexGuard ? indexBlock(wagon) : std::vector<Step>{indexGuardOf(wagon)}});
        expectSteps(events, pass(join({opening(wagon), decision(wagon, p), c.steps, closing})));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
        EXPECT_EQ(vehicleTrackerState.vehicleQueryFirst, 0x77);
    }
}

// The value carries over from vehicle to vehicle: 0x40 gets 0 and is held, 0x41 gets 1 and is not,
// 0x42 gets nothing and is judged by the 1 left from 0x41. Judged by the 0 of 0x40 it would have
// been held.
TEST_F(VehicleTrackerTest, SecondQueryValueIsTheOneWrittenForThisVehicleOrKeptFromTheLast) {
    // No T and the index guard set for all three: only vehicleQuerySecond decides.
    const EntityHandle wagons[] = {0x40, 0x41, 0x42};
    for (EntityHandle handle : wagons)
        addWagon(handle, at(10), false).indexGuard = true;
    vehicleQueryWrites(*sim::findEntity(0x40), 0, 0);
    vehicleQueryWrites(*sim::findEntity(0x41), 0, 1);
    // 0x42: the query writes nothing, so the value written for 0x41 stands.
    vehicleTrackerState.vehicleQuerySecond = 1;
    onePass();
    EXPECT_TRUE(sim::findEntity(0x40)->held);
    EXPECT_FALSE(sim::findEntity(0x41)->held);
    EXPECT_FALSE(sim::findEntity(0x42)->held);
    EXPECT_EQ(vehicleTrackerState.vehicleQuerySecond, 1);
}

// The fence stops at the first condition that fails, so the first four rows grow by one call each:
// none, player's vehicle, marker, release. The last row repeats the full match with the guard
// query nonzero, because this release does not ask it.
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
        {.name = "name test zero",
         .nameTest = 0,
         .playersVehicle = wagon,
         .playersMarker = game::wagonMarker,
         .guardOn = false,
         .fenceCalls = {},
         .heldAfter = true},
        {.name = "the player sits on another vehicle",
         .nameTest = 1,
         .playersVehicle = otherWagon,
         .playersMarker = game::wagonMarker,
         .guardOn = false,
         .fenceCalls = {playerVehicle()},
         .heldAfter = true},
        {.name = "the player's marker differs",
         .nameTest = 1,
         .playersVehicle = wagon,
         .playersMarker = game::wagonMarker - 1,
         .guardOn = false,
         .fenceCalls = {playerVehicle(), playerMarker()},
         .heldAfter = true},
        {.name = "all three: released without guard, held or exclusion query",
         .nameTest = 1,
         .playersVehicle = wagon,
         .playersMarker = game::wagonMarker,
         .guardOn = false,
         .fenceCalls = {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         .heldAfter = false},
        {.name = "all three while the guard query is nonzero: released",
         .nameTest = 1,
         .playersVehicle = wagon,
         .playersMarker = game::wagonMarker,
         .guardOn = true,
         .fenceCalls = {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        addWagon(wagon, at(30), true); // held and well within the deletion range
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

// The hold and the fence follow each other within one pass. The guard is asked once, for the hold,
// and the fence then releases the same slot without asking whether the vehicle was taken just
// before.
TEST_F(VehicleTrackerTest, AVehicleHeldInThePassIsReleasedAgainByTheWagonFence) {
    addWagon(wagon, at(10), false).term = true;
    wagonFence(1, wagon, game::wagonMarker);
    std::vector<sim::Event> events = onePass();
    expectSteps(events, pass(join({opening(wagon),
                                   decision(wagon, at(10)),
                                   {termOf(wagon), townTestAt(at(10)), guard(), holdOf(wagon), fenceTest(),
                                    playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0),
                                    indexGuardOf(wagon)}})));
    EXPECT_FALSE(sim::findEntity(wagon)->held);
}

// In the first row the slot holds 0x40, the range release puts 0x41 there, the fence finds the
// player's vehicle equal to it and releases again, and the index guard is asked of 0x42. In the
// second row the player's vehicle 0x40 no longer matches 0x41, so the marker is not asked.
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
        {.name = "the player's vehicle is what the slot now holds: released again",
         .playersVehicle = otherWagon,
         .fenceCalls = {playerVehicle(), playerMarker(), releaseOf(native::vehicleRelease, 0)},
         .slotAtLast = 0x42,
         .rewrittenHeldAfter = false},
        {.name = "the player's vehicle is the one released first: no second release",
         .playersVehicle = wagon,
         .fenceCalls = {playerVehicle()},
         .slotAtLast = otherWagon,
         .rewrittenHeldAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::world().releaseRewritesSlot = true;
        addWagon(wagon, at(900), true).releaseWrites = otherWagon;
        sim::Entity& rewritten = addWagon(otherWagon, at(900), true);
        // Kept out of the enumeration, so the sweep does not visit this wagon in its own right and
        // a release of it has to come from the fence.
        rewritten.listed = false;
        rewritten.releaseWrites = 0x42;
        wagonFence(1, c.playersVehicle, game::wagonMarker);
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

// Each row has to end in the same name test and full index block. The rows also tell the gates
// apart: a closed frame-rate gate stops the hold before the guard is asked, a nonzero guard stops
// it after, and the last row shows that the frame-rate gate does not hold back a release.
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
    // A vehicle at exactly this distance is still held, so the range check includes its limit.
    const float add = static_cast<float>(sharedState.addRange); // the rows sit on it
    auto near = [&](const std::vector<Step>& tail) { return join({decision(wagon, at(add)), tail}); };
    const Case cases[] = {
        {.name = "exactly at the add range, held in this pass",
         .x = add,
         .held = false,
         .healthy = true,
         .guardOn = false,
         .branch = near({termOf(wagon), townTestAt(at(add)), guard(), holdOf(wagon)}),
         .heldAfter = true},
        {.name = "near, frame-rate gate closed",
         .x = add,
         .held = false,
         .healthy = false,
         .guardOn = false,
         .branch = near({termOf(wagon), townTestAt(at(add))}),
         .heldAfter = false},
        {.name = "near, guard query nonzero",
         .x = add,
         .held = false,
         .healthy = true,
         .guardOn = true,
         .branch = near({termOf(wagon), townTestAt(at(add)), guard()}),
         .heldAfter = false},
        {.name = "beyond the add range",
         .x = 100,
         .held = false,
         .healthy = true,
         .guardOn = false,
         .branch = join({decision(wagon, at(100)), {townTestAt(at(100))}}),
         .heldAfter = false},
        {.name = "held, within the deletion range",
         .x = 30,
         .held = true,
         .healthy = true,
         .guardOn = false,
         .branch = {townTestAt(at(30)), distance(origin, at(30))},
         .heldAfter = true},
        {.name = "held, far, released while the frame-rate gate is closed",
         .x = 900,
         .held = true,
         .healthy = false,
         .guardOn = false,
         .branch = {townTestAt(at(900)), distance(origin, at(900)), guard(), exclusionOf(wagon),
                    releaseOf(native::vehicleRelease, 0)},
         .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sharedState.frameRateHealthy = c.healthy;
        sim::world().guard = c.guardOn ? 1 : 0;
        sim::Entity& vehicle = addWagon(wagon, at(c.x), c.held);
        // With term set, the hold condition is met in every row, which leaves range, frame rate
        // and guard to decide.
        vehicle.term = true;
        vehicle.indexGuard = true;
        std::vector<sim::Event> events = onePass();
        expectSteps(events,
                    pass(join({opening(wagon), c.branch, {fenceTest()}, indexBlock(wagon)}), c.guardOn));
        EXPECT_EQ(sim::findEntity(wagon)->held, c.heldAfter);
    }
}

} // namespace
