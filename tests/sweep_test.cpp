// The sweep as the weapon and corpse trackers run it: the exact calls of every road an entity takes.
#include "core/roster.h"
#include "support.h"

using namespace test;
using sim::Pool;

namespace {

constexpr EntityHandle player = 1;
constexpr EntityHandle pickup = 0x2A;
// Where the player stands in these tests: the expected distance calls measure from here.
constexpr Vector3 origin{0, 0, 0};

struct SweepTest : HostTest {
    // Runs again at every startFresh, so a row that resets the world is ready to track without
    // asking. A test that needs a flag off has to clear it after the reset.
    void arrange() override { readyToTrack(); }
};

// A whole pass with the guard query answering zero, so no readiness question is expected.
std::vector<Step> pass(Pool kind, const std::vector<Step>& entitySteps) {
    return sweepPass(kind, player, entitySteps);
}

// ---- one pickup, every road through the sweep, on the default ranges ----

struct Road {
    const char* name;
    float x; // the pickup's distance from the player, along x
    bool held;
    bool inTown;
    // Checked apart from the steps: the calls show what was asked, this shows what the world made
    // of it.
    bool heldAfter;
    std::vector<Step> steps; // the pickup's own calls
};

// The order of the calls depends on the held state. An unheld pickup is measured first, and the
// town test follows only when it is out of the add range. A held one takes the town test first,
// because the answer picks the range its distance is compared with. The guard is asked again only
// when a hold or a release is about to happen. All limits are inclusive: a pickup exactly at the
// add range is held, and one exactly at a deletion range is kept.
TEST_F(SweepTest, EveryRoadOfOnePickup) {
    // The ranges on the default settings; the rows sit on them and just beyond.
    const float add = static_cast<float>(sharedState.addRange);
    // Read before the loop, while the settings are the defaults; every row's startFresh loads
    // those same defaults again, so the values stay right.
    const float wild = static_cast<float>(sharedState.wildernessDeletionRange);
    const float town = static_cast<float>(sharedState.townDeletionRange);
    const Road roads[] = {
        {.name = "exactly at the add range: held",
         .x = add,
         .held = false,
         .inTown = false,
         .heldAfter = true,
         .steps = {positionOf(pickup), heldOf(pickup), distance(origin, at(add)), guard(), holdOf(pickup)}},
        {.name = "just beyond the add range: left alone",
         .x = add + 0.01f,
         .held = false,
         .inTown = false,
         .heldAfter = false,
         .steps = {positionOf(pickup), heldOf(pickup), distance(origin, at(add + 0.01f)),
                   townTestAt(at(add + 0.01f))}},
        {.name = "held within the wilderness range: only the queries",
         .x = 450,
         .held = true,
         .inTown = false,
         .heldAfter = true,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(450)), distance(origin, at(450))}},
        {.name = "held exactly at the wilderness range: kept",
         .x = wild,
         .held = true,
         .inTown = false,
         .heldAfter = true,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(wild)), distance(origin, at(wild))}},
        {.name = "held just beyond the wilderness range: released",
         .x = wild + 0.1f,
         .held = true,
         .inTown = false,
         .heldAfter = false,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(wild + 0.1f)),
                   distance(origin, at(wild + 0.1f)), guard(), exclusionOf(pickup),
                   releaseOf(native::objectRelease, 0)}},
        {.name = "held in a town exactly at the town range: kept",
         .x = town,
         .held = true,
         .inTown = true,
         .heldAfter = true,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(town)), distance(origin, at(town))}},
        {.name = "held in a town beyond the town range: released",
         .x = town + 0.5f,
         .held = true,
         .inTown = true,
         .heldAfter = false,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(town + 0.5f)),
                   distance(origin, at(town + 0.5f)), guard(), exclusionOf(pickup),
                   releaseOf(native::objectRelease, 0)}},
        {.name = "held in a town beyond even the wilderness range: the town range decides",
         .x = 700,
         .held = true,
         .inTown = true,
         .heldAfter = false,
         .steps = {positionOf(pickup), heldOf(pickup), townTestAt(at(700)), distance(origin, at(700)),
                   guard(), exclusionOf(pickup), releaseOf(native::objectRelease, 0)}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Gives each row an empty record and makes its tracker script 0 again, which onePass
        // relies on.
        startFresh();
        sim::addThing(sim::ThingKind::Weapon, pickup, at(road.x)).held = road.held;
        // The town lies around the pickup and not the player, since the town test is asked at the
        // entity's position.
        if (road.inTown) sim::world().towns.push_back({road.x, 0, 5});
        // The single pickup sits in slot 0 of the handle array, which is why the release steps in
        // the table name slot 0.
        expectSteps(onePass(weaponTracker), pass(Pool::Pickup, road.steps));
        EXPECT_EQ(sim::findEntity(pickup)->held, road.heldAfter);
    }
}

// ---- what stops a hold or a release ----

TEST_F(SweepTest, FrameRateGateStopsHoldsOnlyWhileTheGovernorIsOn) {
    // An unhealthy frame rate blocks holds only together with an enabled governor. The near pickup
    // at 10 shows whether holds pass the gate; the held one at 900 has to be released in all three
    // rows.
    struct Gate {
        bool healthy, governorEnabled, heldAfter;
    };
    const Gate gates[] = {
        {.healthy = false, .governorEnabled = true, .heldAfter = false},
        {.healthy = false, .governorEnabled = false, .heldAfter = true},
        {.healthy = true, .governorEnabled = true, .heldAfter = true},
    };
    for (Gate gate : gates) {
        SCOPED_TRACE(testing::Message()
                     << "healthy " << gate.healthy << ", governor " << gate.governorEnabled);
        startFresh();
        // Set after startFresh, because arrange has just marked the frame rate healthy.
        sharedState.frameRateHealthy = gate.healthy;
        sharedState.governorEnabled = gate.governorEnabled;
        sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
        sim::addThing(sim::ThingKind::Weapon, pickup + 1, {900, 0, 0}).held = true;
        onePass(weaponTracker);
        EXPECT_EQ(sim::findEntity(pickup)->held, gate.heldAfter);
        EXPECT_FALSE(sim::findEntity(pickup + 1)->held) << "releases go on whatever the frame rate";
    }
}

// The pickup at 10 is within the add range, yet neither the guard nor the town test follows the
// distance. A closed gate therefore ends the road, unlike a pickup out of range, which still gets
// the town test.
TEST_F(SweepTest, GateClosedMakesNoCallAfterTheDistance) {
    sharedState.frameRateHealthy = false;
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    expectSteps(onePass(weaponTracker),
                pass(Pool::Pickup, {positionOf(pickup), heldOf(pickup), distance(origin, {10, 0, 0})}));
}

// Guard 1 with readiness 0 does not pause the pass, so both pickups are still measured. The guard
// asked before each action then stops it: the near one is not held, and the far one stops before
// even the exclusion query.
TEST_F(SweepTest, GuardWithoutReadinessMeasuresEverythingButHoldsAndReleasesNothing) {
    sim::world().guard = 1;
    sim::world().readiness = 0;
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    sim::addThing(sim::ThingKind::Weapon, pickup + 1, {900, 0, 0}).held = true;
    // Spelled out in full because both pickups' roads matter here. The guard appears three times,
    // once for the pause test and once for each pickup, and the 7 is the world's player id.
    std::vector<Step> steps = {call(native::playerCharacterQuery),
                               guard(),
                               call(native::playerIdQuery),
                               call(native::readinessTest, {arg(7)}),
                               enumerate(Pool::Pickup),
                               positionOf(player),
                               positionOf(pickup),
                               heldOf(pickup),
                               distance(origin, {10, 0, 0}),
                               guard(),
                               positionOf(pickup + 1),
                               heldOf(pickup + 1),
                               townTestAt({900, 0, 0}),
                               distance(origin, {900, 0, 0}),
                               guard(),
                               waited(0)};
    expectSteps(onePass(weaponTracker), steps);
    EXPECT_FALSE(sim::findEntity(pickup)->held);
    EXPECT_TRUE(sim::findEntity(pickup + 1)->held);
}

// Guard and readiness both nonzero pause the tracker: five calls ending in the long wait, with no
// enumeration, so the pickup within range stays unheld.
TEST_F(SweepTest, PauseTestSleepsTenSecondsAndAFrameWithoutEnumerating) {
    sim::world().guard = 1;
    sim::world().readiness = 1;
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    sim::startScript(weaponTracker);
    sim::runFrame();
    expectSteps(0, {call(native::playerCharacterQuery), guard(), call(native::playerIdQuery),
                    call(native::readinessTest, {arg(7)}), waited(10000)});
    // Taken after the frame in which the long wait began, so the time measured below can fall
    // short of the full wait by up to a frame.
    int32_t slept = sim::gameTime();
    // The first pass left exactly five events, so a sixth means the script has woken. The frame
    // limit keeps a tracker that never wakes from hanging the test.
    while (eventsOf(0).size() == 5 && sim::frameCount() < 2000)
        sim::runFrame();
    // Only a lower bound with one frame of slack: with frames of 16 ms, 9984 would pass.
    EXPECT_GE(sim::gameTime() - slept, 10000 - sim::frameMilliseconds());
    // Has to be an ASSERT, since the next line reads event 5, which would not exist had the loop
    // run into its frame limit.
    ASSERT_GE(eventsOf(0).size(), 6u);
    EXPECT_TRUE(matches(eventsOf(0)[5], waited(0), nullptr)) << "the paused pass still ends with waited(0)";
    EXPECT_FALSE(sim::findEntity(pickup)->held);
}

// The pass gives up before the guard query but still ends with its wait, so the tracker yields the
// frame and can try again on the next one.
TEST_F(SweepTest, WorldNotReadyAsksOnlyForThePlayersCharacter) {
    sharedState.worldReady = false;
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    expectSteps(onePass(weaponTracker), {call(native::playerCharacterQuery), waited(0)});
}

TEST_F(SweepTest, ExclusionKeepsAHeldPickupWhateverMadeTheHold) {
    sim::addThing(sim::ThingKind::Weapon, pickup, {900, 0, 0}).held = true; // held by someone else
    sim::addThing(sim::ThingKind::Weapon, pickup + 1, {900, 0, 0}).held = true;
    // The low 32 bits are zero, so an answer cut down to 32 bits would read as not excluded and
    // the pickup would be released.
    sim::findEntity(pickup + 1)->excluded = 0x100000000ull; // only the high half: still nonzero
    onePass(weaponTracker);
    EXPECT_FALSE(sim::findEntity(pickup)->held);
    EXPECT_TRUE(sim::findEntity(pickup + 1)->held);
}

// The same handle is widened in two ways within one pass. As 32 bits, -0x2A is 0xFFFFFFD6: the
// position and held queries get it with zeros above, the exclusion query with ones above.
TEST_F(SweepTest, TheExclusionQueryOfAHandleWithItsHighBitSetGetsItSignExtended) {
    // Zero-extended, the handle would name no entity of the game: the exclusion query answers zero
    // for it, and an excluded pickup is released.
    constexpr EntityHandle negative = -0x2A;
    constexpr Vector3 far{900, 0, 0};
    struct Case {
        const char* name;
        uint64_t excluded;
        bool heldAfter;
    };
    const Case cases[] = {
        {.name = "excluded: kept", .excluded = 1, .heldAfter = true},
        {.name = "not excluded: released", .excluded = 0, .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::Entity& entity = sim::addThing(sim::ThingKind::Weapon, negative, far);
        entity.held = true;
        entity.excluded = c.excluded;
        // Written as a literal, so the expected value does not rest on the signExtendedArg helper.
        const Step exclusion = call(native::exclusionQuery, {0xFFFFFFFFFFFFFFD6ull}); // -0x2A, 64 bits
        std::vector<Step> steps = {positionOf(negative),  heldOf(negative), townTestAt(far),
                                   distance(origin, far), guard(),          exclusion};
        // The exclusion query is the last call before a release, so the two rows differ by this
        // one step.
        if (!c.heldAfter) steps.push_back(releaseOf(native::objectRelease, 0));
        expectSteps(onePass(weaponTracker), pass(Pool::Pickup, steps));
        EXPECT_EQ(sim::findEntity(negative)->held, c.heldAfter);
    }
}

// At 650 the pickup is within the raised add range of 700 but beyond the wilderness range. A pass
// takes one action per entity, chosen by the held state it finds: frame 0 holds it, frame 1
// releases it, frame 2 holds it again. Hence it is held after the even frames.
TEST_F(SweepTest, AddRangeBeyondTheDeletionRangeFlipsEveryPass) {
    startFresh("[RANGE]\nAdd_To_Tracking_Range=700\n");
    sim::addThing(sim::ThingKind::Weapon, pickup, {650, 0, 0});
    sim::startScript(weaponTracker);
    for (int frame = 0; frame < 4; ++frame) {
        sim::runFrame();
        EXPECT_EQ(sim::findEntity(pickup)->held, frame % 2 == 0) << "frame " << frame;
    }
}

// A pass asks for the player's position once and then for one position per slot swept. Counts of
// -5 and 0 thus give 1 query, and 40000 gives 1 plus the capacity, which shows the sweep never
// reads past the array.
TEST_F(SweepTest, CountsOutsideTheArrayAreClampedOrEmpty) {
    for (int count : {-5, 0, 40000}) {
        SCOPED_TRACE(count);
        startFresh();
        for (int i = 0; i < 3; ++i)
            sim::addThing(sim::ThingKind::Weapon, pickup + i, {10, 0, 0});
        sim::overrideCount(Pool::Pickup, count);
        sim::startScript(weaponTracker);
        sim::runFrame();
        int positions = 0;
        // Counts over the whole record, which is enough because the tracker is the only script
        // running.
        for (const sim::Event& event : sim::record())
            positions += event.hash == native::positionQuery;
        // A count past the capacity sweeps the whole array (slots past the world's three hold 0).
        EXPECT_EQ(positions, count <= 0 ? 1 : 1 + handleCapacity);
    }
}

// ---- the corpse tracker's departures ----

TEST_F(SweepTest, CorpseTestOnlyWithinTheAddRangeAndTheOptionRightAfterTheHold) {
    // Three peds for three roads: a corpse exactly at the add range, a corpse one unit beyond it,
    // and a living person well inside it.
    constexpr EntityHandle near = 0x50, far = 0x51, living = 0x52;
    const float add = static_cast<float>(sharedState.addRange);
    sim::addThing(sim::ThingKind::Corpse, near, {add, 0, 0});
    sim::addThing(sim::ThingKind::Corpse, far, {add + 1, 0, 0});
    sim::addThing(sim::ThingKind::Person, living, {5, 0, 0});
    // The corpse test comes after the distance, so the far corpse is never asked about. The living
    // person fails the test and then goes on to the town test, just like a ped out of range. The
    // option call follows directly on the hold and is made for the held corpse alone.
    std::vector<Step> steps = {positionOf(near),
                               heldOf(near),
                               distance(origin, {add, 0, 0}),
                               call(native::corpseTest, {arg(near), arg(1)}),
                               guard(),
                               holdOf(near),
                               call(native::entityOptionCall, {arg(near), arg(game::heldPedOption), arg(1)}),
                               positionOf(far),
                               heldOf(far),
                               distance(origin, {add + 1, 0, 0}),
                               townTestAt({add + 1, 0, 0}),
                               positionOf(living),
                               heldOf(living),
                               distance(origin, {5, 0, 0}),
                               call(native::corpseTest, {arg(living), arg(1)}),
                               townTestAt({5, 0, 0})};
    expectSteps(onePass(corpseTracker), pass(Pool::Ped, steps));
    EXPECT_TRUE(sim::findEntity(near)->held);
    EXPECT_FALSE(sim::findEntity(far)->held);
    EXPECT_FALSE(sim::findEntity(living)->held);
}

// Once held, a ped is judged by distance alone, so the release does not depend on the corpse test
// still passing. The release native is the ped one here, where pickups use the object one.
TEST_F(SweepTest, AHeldCorpseIsReleasedWithThePedNativeWithoutAskingTheCorpseTest) {
    sim::addThing(sim::ThingKind::Corpse, 0x50, {900, 0, 0}).held = true;
    expectSteps(onePass(corpseTracker),
                pass(Pool::Ped,
                     {positionOf(0x50), heldOf(0x50), townTestAt({900, 0, 0}), distance(origin, {900, 0, 0}),
                      guard(), exclusionOf(0x50), releaseOf(native::pedRelease, 0)}));
}

// ---- the thread function ----

TEST_F(SweepTest, ATrackerWhoseFlagIsOffReturnsAtOnce) {
    // The flags have to be off before the scripts start, since each tracker looks at its own flag
    // first and returns without a single call or wait.
    startFresh("[TARROW]\nTrack_Weapons=0\nTrack_Corpses=0\n");
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    sim::startScript(weaponTracker);
    sim::startScript(corpseTracker);
    sim::runFrames(3);
    // Output lines are left out of eventsOf, so this covers calls, enumerations and waits but not
    // printing.
    EXPECT_TRUE(eventsOf(0).empty());
    EXPECT_TRUE(eventsOf(1).empty());
    EXPECT_TRUE(sim::scripts()[0].finished);
    EXPECT_TRUE(sim::scripts()[1].finished);
}

// A pass begins with the player character query and ends with a wait of 0, so counting both
// catches a pass that runs twice in a frame as well as one that stretches over two. The pickup is
// held in the first pass and merely measured in the other four, so both kinds of pass are covered.
TEST_F(SweepTest, OnePassPerFrame) {
    sim::addThing(sim::ThingKind::Weapon, pickup, {10, 0, 0});
    sim::startScript(weaponTracker);
    sim::runFrames(5);
    int passes = 0, waits = 0;
    for (const sim::Event& event : eventsOf(0)) {
        passes += event.hash == native::playerCharacterQuery;
        waits += event.kind == sim::EventKind::Wait && event.milliseconds == 0;
    }
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(waits, 5);
}

} // namespace
