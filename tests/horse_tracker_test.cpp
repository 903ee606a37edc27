// The living-horse tracker: the filter, its hold decision and release rule, and the player's horse.
#include "core/roster.h"
#include "trackers/horse_tracker.h"
#include "support.h"

using namespace test;
using sim::Pool;

namespace {

// The handle of the player's own ped, from which a sweep measures; the value is passed to
// sweepPass and is not the id that playerIdQuery answers with.
constexpr EntityHandle player = 1;
constexpr int32_t playerId = 7;
constexpr EntityHandle horse = 0x60;
// Must differ from horse: addHorse picks the kind of entity by comparing against this handle.
constexpr EntityHandle playersHorse = 0x70;
// The same model that modelTestPasses lists as unsigned, here as the signed value that
// horseModelTest receives as its argument.
const int32_t horseModel = static_cast<int32_t>(sim::horseModel());
// The player's position in these tests, so at(30) is a horse 30 away and the x of a case can be
// read directly as its distance.
constexpr Vector3 origin{0, 0, 0};

// Wraps the steps expected for the peds in those of a whole sweep over the ped pool. guardOn has
// to agree with sim::world().guard, which the caller sets separately.
std::vector<Step> pass(const std::vector<Step>& pedSteps, bool guardOn = false) {
    return sweepPass(Pool::Ped, player, pedSteps, guardOn);
}

// Position, the player's horse, the filter.
std::vector<Step> opening(EntityHandle ped) {
    // The player's horse is asked for before the kind, and for each ped, so its handle is known
    // even when the ped then fails the filter. The query writes through the pointer, which is why
    // the address of the tracker's own state is the expected argument.
    return {positionOf(ped), call(native::playerIdQuery),
            call(native::playerHorseQuery, {arg(playerId), arg(&horseTrackerState.playerHorseHandle)}),
            call(native::pedKindQuery, {arg(ped)})};
}
Step blockOf(EntityHandle ped) {
    // Asked only for a horse that is neither held nor in a town, as the first step of the hold
    // decision; a nonzero answer rules the hold out.
    return call(native::horseBlockTest, {arg(ped)});
}
std::vector<Step> modelTestOf(EntityHandle ped) {
    // Two calls make one model test: the ped's model is read, then that model is tested. The hold
    // decision, the release rule and the step for the player's horse each make the pair anew, so
    // it can occur twice for one ped.
    return {call(native::modelQuery, {arg(ped)}), call(native::horseModelTest, {arg(horseModel)})};
}
Step freeOf(EntityHandle ped) {
    return call(native::horseFreeTest, {arg(ped), arg(-1)});
}
Step afterHold(EntityHandle ped) {
    // Expected only straight after a successful hold; the cases that stop short of holding must
    // not show it.
    return call(native::entityOptionCall, {arg(ped), arg(game::heldPedOption), arg(1)});
}
std::vector<Step> releaseTail(EntityHandle ped) {
    // The ordinary release asks the guard first. A ped that is not held gets as far as the guard
    // and no further, so those cases end in guard() alone instead of this tail.
    return {guard(), exclusionOf(ped), releaseOf(native::pedRelease, 0)};
}
Step playersHorseRelease() {
    // Unlike releaseTail, this has no guard query and no exclusion call, and it passes the address
    // of the handle kept in the tracker's state rather than the slot of the ped being swept.
    return call(native::pedRelease, {arg(&horseTrackerState.playerHorseHandle)});
}

// A horse of the builder's (the player's own, for that handle); it passes the filter unless told
// otherwise, and the free test gives `free` for it.
sim::Entity& addHorse(EntityHandle handle, Vector3 position, bool held, bool free = true,
                      bool filtered = true) {
    sim::Entity& entity = sim::addThing(
        handle == playersHorse ? sim::ThingKind::PlayersHorse : sim::ThingKind::Horse, handle, position);
    entity.held = held;
    entity.horseFree = free;
    // Zero is not the horse kind, so the ped fails the filter; the filter test has a case for that
    // very answer.
    if (!filtered) entity.pedKind = 0;
    return entity;
}

void modelTestPasses(bool passes) {
    // With an empty list no model counts as a horse's, so horseModelTest fails for every ped in
    // the world, not just for one.
    sim::world().horseModels = passes ? std::vector<uint32_t>{sim::horseModel()} : std::vector<uint32_t>{};
}

struct HorseTrackerTest : HostTest {
    void arrange() override {
        readyToTrack();
        modelTestPasses(true);
    }
    // Hides the helper of the same name, so the call inside needs the test:: qualifier; without it
    // the name would find this member, which takes no argument.
    static std::vector<sim::Event> onePass() { return test::onePass(horseTracker); }
};

// The answer slot is 64 bits wide, but only its low half may decide. Setting all the upper 32 bits
// leaves that half equal to the horse kind, so the ped must still pass. Passing shows as the steps
// after the opening; failing shows as the opening alone.
TEST_F(HorseTrackerTest, FilterIsTheLow32BitsOfTheAnswerComparedAsASignedValue) {
    struct Case {
        const char* name;
        sim::Answer kind;
        bool passes;
    };
    const Case cases[] = {
        {.name = "the horse kind as an int", .kind = sim::intAnswer(game::horsePedKind), .passes = true},
        {.name = "the same low half under a set high half",
         .kind = sim::word64Answer(0xFFFFFFFF00000000ull | static_cast<uint32_t>(game::horsePedKind)),
         .passes = true},
        {.name = "one off", .kind = sim::intAnswer(game::horsePedKind + 1), .passes = false},
        {.name = "zero", .kind = sim::intAnswer(0), .passes = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        // At 900 the horse is past the wilderness range of 600, so a ped that passes goes from the
        // distance straight to the guard, with no model or free test to blur the result. The
        // built-in kind is made to fail, so only the answer set below can let it through.
        addHorse(horse, at(900), false, true, false);
        // A misbehaving answer on purpose: the kind query's whole slot, high half and all.
        sim::answerFor(native::pedKindQuery, horse, c.kind);
        // A filtered ped out there is not held: it reaches the release rule, which stops at "held".
        std::vector<Step> decided = {heldOf(horse), townTestAt(at(900)), blockOf(horse),
                                     distance(origin, at(900)), guard()};
        expectSteps(onePass(), pass(join({opening(horse), c.passes ? decided : std::vector<Step>{}})));
    }
}

// The order is block test, distance, model, free test, frame-rate gate, guard, then the hold.
// Failing one of the first four leads on to the release rule, while a closed gate or a nonzero
// guard ends the work on this ped at once.
TEST_F(HorseTrackerTest, HoldDecisionTestsInOrderThenTheAfterHoldCall) {
    struct Case {
        const char* name;
        float x;
        // The defaults let each condition pass, so a case names only the one it breaks.
        bool block = false;
        bool modelPasses = true;
        bool free = true;
        bool healthy = true;
        bool guardOn = false;
        std::vector<Step> steps; // after the held query and the town test
        bool heldAfter = false;
    };
    // The distance is measured once and serves both the hold decision and the release rule. It
    // appears even when the block test is nonzero, since the release rule needs it.
    const std::vector<Step> measured30 = {blockOf(horse), distance(origin, at(30))};
    const std::vector<Step> model = modelTestOf(horse);
    // Repeated tests show where the hold decision stopped. A nonzero block test or 30.5 stops it
    // before the model, so the single model and free tests belong to the release rule. A failing
    // model gives two model tests and one free test; a zero free test gives two of each.
    const Case cases[] = {
        {.name = "exactly at the add range: held, then the held-ped option",
         .x = 30,
         .steps = join({measured30, model, {freeOf(horse), guard(), holdOf(horse), afterHold(horse)}}),
         .heldAfter = true},
        {.name = "frame-rate gate closed: neither held nor released",
         .x = 30,
         .healthy = false,
         .steps = join({measured30, model, {freeOf(horse)}})},
        {.name = "guard query nonzero: neither held nor released",
         .x = 30,
         .guardOn = true,
         .steps = join({measured30, model, {freeOf(horse), guard()}})},
        // Each failed test sends it to the release rule, which asks the model test and the free test
        // again and, as they do not call for the town range, the zone.
        {.name = "the block test nonzero",
         .x = 30,
         .block = true,
         .steps = join({measured30, model, {freeOf(horse), townTestAt(at(30))}})},
        {.name = "beyond the add range",
         .x = 30.5f,
         .steps = join(
             {{blockOf(horse), distance(origin, at(30.5f))}, model, {freeOf(horse), townTestAt(at(30.5f))}})},
        {.name = "failing the model test",
         .x = 30,
         .modelPasses = false,
         .steps = join({measured30, model, model, {freeOf(horse), townTestAt(at(30))}})},
        {.name = "the free test zero: the town range applies, no zone test",
         .x = 30,
         .free = false,
         .steps = join({measured30, model, {freeOf(horse)}, model, {freeOf(horse)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sharedState.frameRateHealthy = c.healthy;
        sim::world().guard = c.guardOn ? 1 : 0;
        addHorse(horse, at(c.x), false, c.free).horseBlocked = c.block;
        modelTestPasses(c.modelPasses);
        expectSteps(onePass(),
                    pass(join({opening(horse), {heldOf(horse), townTestAt(at(c.x))}, c.steps}), c.guardOn));
        // The steps show which calls were made; this checks their effect on the entity as well.
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

// A town rules out holding before the block test is asked, so blockOf appears in none of these
// cases. The release rule then asks the model, the free test and the zone, and the zone selects
// the range of 300: a held horse at 300 stays, one at 300.5 goes. The comparison is strict.
TEST_F(HorseTrackerTest, InATownNeverHeldAndReleasedBeyondTheTownRange) {
    struct Case {
        const char* name;
        float x;
        bool held;
        std::vector<Step> tail; // after the zone test of the release rule
        bool heldAfter;
    };
    const Case cases[] = {
        {.name = "not held, within the add range: not held",
         .x = 10,
         .held = false,
         .tail = {},
         .heldAfter = false},
        {.name = "not held, beyond the town range: left alone",
         .x = 400,
         .held = false,
         .tail = {guard()},
         .heldAfter = false},
        {.name = "held, exactly at the town range: kept",
         .x = 300,
         .held = true,
         .tail = {},
         .heldAfter = true},
        {.name = "held, beyond the town range: released",
         .x = 300.5f,
         .held = true,
         .tail = releaseTail(horse),
         .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        addHorse(horse, at(c.x), c.held);
        // The town lies where the horse is, not where the player stands, because the zone test is
        // made at the horse's position.
        sim::world().towns.push_back({c.x, 0, 5});
        expectSteps(onePass(), pass(join({opening(horse),
                                          {heldOf(horse), townTestAt(at(c.x)), distance(origin, at(c.x))},
                                          modelTestOf(horse),
                                          {freeOf(horse), townTestAt(at(c.x))},
                                          c.tail})));
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

// Beyond 600 a horse is due for release without further tests. Nearer, a passing model with a zero
// free test selects the town range without asking the zone; otherwise the zone decides, and
// outside a town the limit stays 600. So a held horse at 300.5 is released with the free test zero
// and kept with it nonzero.
TEST_F(HorseTrackerTest, ReleaseRuleOutsideTowns) {
    struct Case {
        const char* name;
        float x;
        bool held;
        bool modelPasses;
        // Decides which range applies only when the model test passes; the cases with a failing
        // model are kept up to 600 even though this is zero.
        int32_t free;
        std::vector<Step> steps; // after the held query and the town test
        bool heldAfter;
    };
    // The release rule measures from the player, so the expected call depends on x alone.
    auto measured = [](float x) { return distance(origin, at(x)); };
    const std::vector<Step> model = modelTestOf(horse);
    const Case cases[] = {
        {.name = "model passing, the free test zero, beyond the town range: released",
         .x = 300.5f,
         .held = true,
         .modelPasses = true,
         .free = false,
         .steps = join({{measured(300.5f)}, model, {freeOf(horse)}, releaseTail(horse)}),
         .heldAfter = false},
        {.name = "model passing, the free test zero, exactly at the town range: kept",
         .x = 300,
         .held = true,
         .modelPasses = true,
         .free = false,
         .steps = join({{measured(300)}, model, {freeOf(horse)}}),
         .heldAfter = true},
        {.name = "model passing, the free test nonzero, beyond the town range: kept",
         .x = 300.5f,
         .held = true,
         .modelPasses = true,
         .free = true,
         .steps = join({{measured(300.5f)}, model, {freeOf(horse), townTestAt(at(300.5f))}}),
         .heldAfter = true},
        {.name = "model failing, exactly at the wilderness range: kept",
         .x = 600,
         .held = true,
         .modelPasses = false,
         .free = false,
         .steps = join({{measured(600)}, model, {freeOf(horse), townTestAt(at(600))}}),
         .heldAfter = true},
        {.name = "model failing, beyond the wilderness range: released at once",
         .x = 600.5f,
         .held = true,
         .modelPasses = false,
         .free = false,
         .steps = join({{measured(600.5f)}, releaseTail(horse)}),
         .heldAfter = false},
        {.name = "model passing, beyond the wilderness range: released at once",
         .x = 600.5f,
         .held = true,
         .modelPasses = true,
         .free = true,
         .steps = join({{measured(600.5f)}, releaseTail(horse)}),
         .heldAfter = false},
        {.name = "not held, beyond the wilderness range: never released",
         .x = 900,
         .held = false,
         .modelPasses = true,
         .free = true,
         .steps = {blockOf(horse), measured(900), guard()},
         .heldAfter = false},
        {.name = "not held, model passing, the free test zero, beyond the town range: never released",
         .x = 400,
         .held = false,
         .modelPasses = true,
         .free = false,
         .steps = join({{blockOf(horse), measured(400)}, model, {freeOf(horse), guard()}}),
         .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        addHorse(horse, at(c.x), c.held, c.free);
        modelTestPasses(c.modelPasses);
        expectSteps(onePass(), pass(join({opening(horse), {heldOf(horse), townTestAt(at(c.x))}, c.steps})));
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

// A separate step at the end of each ped's turn asks again whether it is held and passes the model
// test, whatever the filter, distance or guard said. Not being held ends it before the model test.
// The hold decision turns the player's horse away after the free test and before the guard, and
// the release rule still runs: hence the doubled model and free tests in the case that is near and
// not held.
TEST_F(HorseTrackerTest, ThePlayersHorseIsNeverHeldAndReleasedWheneverListedHeldAndPassingTheModelTest) {
    struct Case {
        const char* name;
        float x;
        bool held;
        bool filtered;
        bool modelPasses = true;
        bool free = true;
        bool guardOn = false;
        // Where the filter passes, the second heldOf marks the start of the step for the player's
        // horse; where it fails, that step is all there is.
        std::vector<Step> steps; // after the filter
        bool heldAfter;
    };
    const std::vector<Step> model = modelTestOf(playersHorse);
    const Case cases[] = {
        {.name = "failing the filter, far, held: released",
         .x = 900,
         .held = true,
         .filtered = false,
         .steps = join({{heldOf(playersHorse)}, model, {playersHorseRelease()}}),
         .heldAfter = false},
        {.name = "failing the filter, held, while the guard query is nonzero: released",
         .x = 900,
         .held = true,
         .filtered = false,
         .guardOn = true,
         .steps = join({{heldOf(playersHorse)}, model, {playersHorseRelease()}}),
         .heldAfter = false},
        {.name = "filtered, near, held, while the guard query is nonzero: released by this step alone",
         .x = 10,
         .held = true,
         .filtered = true,
         .free = false,
         .guardOn = true,
         .steps = join({{heldOf(playersHorse), townTestAt(at(10)), distance(origin, at(10))},
                        model,
                        {freeOf(playersHorse), heldOf(playersHorse)},
                        model,
                        {playersHorseRelease()}}),
         .heldAfter = false},
        {.name = "filtered, near, not held, passing every other test: not held",
         .x = 10,
         .held = false,
         .filtered = true,
         .steps = join(
             {{heldOf(playersHorse), townTestAt(at(10)), blockOf(playersHorse), distance(origin, at(10))},
              model,
              {freeOf(playersHorse)},
              model,
              {freeOf(playersHorse), townTestAt(at(10)), heldOf(playersHorse)}}),
         .heldAfter = false},
        {.name = "failing the filter, held, failing the model test: kept",
         .x = 900,
         .held = true,
         .filtered = false,
         .modelPasses = false,
         .steps = join({{heldOf(playersHorse)}, model}),
         .heldAfter = true},
        {.name = "failing the filter, not held: nothing",
         .x = 900,
         .held = false,
         .filtered = false,
         .steps = {heldOf(playersHorse)},
         .heldAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::world().guard = c.guardOn ? 1 : 0;
        addHorse(playersHorse, at(c.x), c.held, c.free, c.filtered);
        modelTestPasses(c.modelPasses);
        expectSteps(onePass(), pass(join({opening(playersHorse), c.steps}), c.guardOn));
        EXPECT_EQ(sim::findEntity(playersHorse)->held, c.heldAfter);
        // The handle comes from the query in the opening, so it is stored even in the cases where
        // nothing is released.
        EXPECT_EQ(horseTrackerState.playerHorseHandle, playersHorse);
    }
}

// The release call receives the address of a slot and may change what is in it. The step for the
// player's horse looks at the slot after the ordinary release, so if it now holds 0x70, that horse
// is released too, although the ped being swept was 0x60.
TEST_F(HorseTrackerTest, AReleaseThatLeavesThePlayersHorseInTheSlotReleasesItAgainThroughItsHandle) {
    struct Case {
        const char* name;
        bool rewrites;
        std::vector<Step> playersHorseStep;
        bool playersHorseHeldAfter;
    };
    const Case cases[] = {
        {.name = "the slot rewritten to the player's horse: second release",
         .rewrites = true,
         .playersHorseStep =
             join({{heldOf(playersHorse)}, modelTestOf(playersHorse), {playersHorseRelease()}}),
         .playersHorseHeldAfter = false},
        {.name = "the slot left as it was: no second release",
         .rewrites = false,
         .playersHorseStep = {},
         .playersHorseHeldAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::world().releaseRewritesSlot = c.rewrites;
        addHorse(horse, at(900), true).releaseWrites = playersHorse;
        // Kept out of the pool listing, so the sweep never visits this horse itself and any step
        // on it can only come from the rewritten slot. It is also why just one opening is
        // expected.
        addHorse(playersHorse, at(900), true).listed = false;
        expectSteps(onePass(), pass(join({opening(horse),
                                          {heldOf(horse), townTestAt(at(900)), distance(origin, at(900))},
                                          releaseTail(horse),
                                          c.playersHorseStep})));
        EXPECT_FALSE(sim::findEntity(horse)->held);
        // Both horses are held at 900, beyond either range, yet the unlisted one stays held unless
        // the slot was rewritten: distance alone does not release a ped the sweep does not list.
        EXPECT_EQ(sim::findEntity(playersHorse)->held, c.playersHorseHeldAfter);
    }
}

} // namespace
