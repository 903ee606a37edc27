// The living-horse tracker: the filter, its hold decision and release rule, and the player's horse.
#include "core/roster.h"
#include "trackers/horse_tracker.h"
#include "support.h"

using namespace test;
using sim::Kind;

namespace {

constexpr EntityHandle player = 1;
constexpr int32_t playerId = 7;
constexpr EntityHandle horse = 0x60;
constexpr EntityHandle playersHorse = 0x70;
constexpr int32_t horseModel = 0x4B4B;
constexpr int32_t horseKind = static_cast<int32_t>(0x9BA3F8C6);
constexpr Vector3 origin{0, 0, 0};

std::vector<Step> pass(const std::vector<Step>& pedSteps, bool guardOn = false) {
    return sweepPass(Kind::Ped, player, pedSteps, guardOn);
}

// Position, the player's horse, the filter.
std::vector<Step> opening(EntityHandle ped) {
    return {positionOf(ped), call(native::playerIdQuery),
            call(native::playerHorseQuery, {arg(playerId), arg(&playerHorseHandle)}),
            call(native::pedKindQuery, {arg(ped)})};
}
Step blockOf(EntityHandle ped) {
    return call(native::horseBlockTest, {arg(ped)});
}
std::vector<Step> modelTestOf(EntityHandle ped) {
    return {call(native::modelQuery, {arg(ped)}), call(native::horseModelTest, {arg(horseModel)})};
}
Step freeOf(EntityHandle ped) {
    return call(native::horseFreeTest, {arg(ped), arg(-1)});
}
Step afterHold(EntityHandle ped) {
    return call(native::entityOptionCall, {arg(ped), arg(211), arg(1)});
}
std::vector<Step> releaseTail(EntityHandle ped) {
    return {guard(), exclusionOf(ped), releaseOf(native::pedRelease, 0)};
}
Step playersHorseRelease() {
    return call(native::pedRelease, {arg(&playerHorseHandle)});
}

// A ped with the horse model; it passes the filter unless told otherwise, and 0xAAB0FE202E9FC9F0
// gives `free` for it.
sim::Entity& addHorse(EntityHandle handle, Vector3 position, bool held, int32_t free = 1,
                      bool filtered = true) {
    sim::Entity& entity = sim::addEntity(Kind::Ped, handle, position);
    entity.model = horseModel;
    entity.held = held;
    if (filtered) sim::answerFor(native::pedKindQuery, handle, sim::intAnswer(horseKind));
    sim::answerFor(native::horseFreeTest, handle, sim::intAnswer(free));
    return entity;
}

void modelTestPasses(bool passes) {
    sim::answerFor(native::horseModelTest, horseModel, sim::intAnswer(passes ? 1 : 0));
}

// 0xAE663DDD99C8A670 writes the player's horse through the address it gets.
void playersHorseIs(EntityHandle handle) {
    sim::answer(native::playerHorseQuery, [=](const sim::NativeArguments& a) {
        *a.pointerAt<int32_t>(1) = handle;
        return sim::Answer{};
    });
}

struct HorseTrackerTest : HostTest {
    void SetUp() override {
        HostTest::SetUp();
        ready();
    }
    static void ready() {
        readyToTrack();
        playerHorseHandle = 0;
        modelTestPasses(true);
    }
    static std::vector<sim::Event> onePass() { return test::onePass(horseTracker); }
};

TEST_F(HorseTrackerTest, FilterIsTheLow32BitsOfTheAnswerComparedAsASignedValue) {
    struct Case {
        const char* name;
        sim::Answer kind;
        bool passes;
    };
    const Case cases[] = {
        {"0x9BA3F8C6 as an int", sim::intAnswer(horseKind), true},
        {"the same low half under a set high half", sim::word64Answer(0xFFFFFFFF9BA3F8C6ull), true},
        {"one off", sim::intAnswer(horseKind + 1), false},
        {"zero", sim::intAnswer(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addHorse(horse, at(900), false, 1, false);
        sim::answerFor(native::pedKindQuery, horse, c.kind);
        // A filtered ped out there is not held: it reaches the release rule, which stops at "held".
        std::vector<Step> decided = {heldOf(horse), townTestAt(at(900)), blockOf(horse),
                                     distance(origin, at(900)), guard()};
        expectSteps(onePass(), pass(join({opening(horse), c.passes ? decided : std::vector<Step>{}})));
    }
}

TEST_F(HorseTrackerTest, HoldDecisionTestsInOrderThenTheAfterHoldCall) {
    struct Case {
        const char* name;
        float x;
        int32_t block;
        bool modelPasses;
        int32_t free;
        bool healthy;
        bool guardOn;
        std::vector<Step> steps; // after the held query and the town test
        bool heldAfter;
    };
    const std::vector<Step> measured30 = {blockOf(horse), distance(origin, at(30))};
    const std::vector<Step> model = modelTestOf(horse);
    const Case cases[] = {
        {"exactly at the add range: held, then 211", 30, 0, true, 1, true, false,
         join({measured30, model, {freeOf(horse), guard(), holdOf(horse), afterHold(horse)}}), true},
        {"frame-rate gate closed: neither held nor released", 30, 0, true, 1, false, false,
         join({measured30, model, {freeOf(horse)}}), false},
        {"guard query nonzero: neither held nor released", 30, 0, true, 1, true, true,
         join({measured30, model, {freeOf(horse), guard()}}), false},
        // Each failed test sends it to the release rule, which asks the model test and
        // 0xAAB0FE202E9FC9F0 again and, as they do not call for the town range, the zone.
        {"0xB980061DA992779D nonzero", 30, 1, true, 1, true, false,
         join({measured30, model, {freeOf(horse), townTestAt(at(30))}}), false},
        {"beyond the add range", 30.5f, 0, true, 1, true, false,
         join({{blockOf(horse), distance(origin, at(30.5f))}, model, {freeOf(horse), townTestAt(at(30.5f))}}),
         false},
        {"failing the model test", 30, 0, false, 1, true, false,
         join({measured30, model, model, {freeOf(horse), townTestAt(at(30))}}), false},
        {"0xAAB0FE202E9FC9F0 zero: the town range applies, no zone test", 30, 0, true, 0, true, false,
         join({measured30, model, {freeOf(horse)}, model, {freeOf(horse)}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        sharedState.frameRateHealthy = c.healthy;
        sim::world().guard = c.guardOn ? 1 : 0;
        addHorse(horse, at(c.x), false, c.free);
        sim::answerFor(native::horseBlockTest, horse, sim::intAnswer(c.block));
        modelTestPasses(c.modelPasses);
        expectSteps(onePass(),
                    pass(join({opening(horse), {heldOf(horse), townTestAt(at(c.x))}, c.steps}), c.guardOn));
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

TEST_F(HorseTrackerTest, InATownNeverHeldAndReleasedBeyondTheTownRange) {
    struct Case {
        const char* name;
        float x;
        bool held;
        std::vector<Step> tail; // after the zone test of the release rule
        bool heldAfter;
    };
    const Case cases[] = {
        {"not held, within the add range: not held", 10, false, {}, false},
        {"not held, beyond the town range: left alone", 400, false, {guard()}, false},
        {"held, exactly at the town range: kept", 300, true, {}, true},
        {"held, beyond the town range: released", 300.5f, true, releaseTail(horse), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addHorse(horse, at(c.x), c.held);
        sim::world().towns.push_back({c.x, 0, 5});
        expectSteps(onePass(), pass(join({opening(horse),
                                          {heldOf(horse), townTestAt(at(c.x)), distance(origin, at(c.x))},
                                          modelTestOf(horse),
                                          {freeOf(horse), townTestAt(at(c.x))},
                                          c.tail})));
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

TEST_F(HorseTrackerTest, ReleaseRuleOutsideTowns) {
    struct Case {
        const char* name;
        float x;
        bool held;
        bool modelPasses;
        int32_t free;
        std::vector<Step> steps; // after the held query and the town test
        bool heldAfter;
    };
    auto measured = [](float x) { return distance(origin, at(x)); };
    const std::vector<Step> model = modelTestOf(horse);
    const Case cases[] = {
        {"model passing, 0xAAB0FE202E9FC9F0 zero, beyond the town range: released", 300.5f, true, true, 0,
         join({{measured(300.5f)}, model, {freeOf(horse)}, releaseTail(horse)}), false},
        {"model passing, 0xAAB0FE202E9FC9F0 zero, exactly at the town range: kept", 300, true, true, 0,
         join({{measured(300)}, model, {freeOf(horse)}}), true},
        {"model passing, 0xAAB0FE202E9FC9F0 nonzero, beyond the town range: kept", 300.5f, true, true, 1,
         join({{measured(300.5f)}, model, {freeOf(horse), townTestAt(at(300.5f))}}), true},
        {"model failing, exactly at the wilderness range: kept", 600, true, false, 0,
         join({{measured(600)}, model, {freeOf(horse), townTestAt(at(600))}}), true},
        {"model failing, beyond the wilderness range: released at once", 600.5f, true, false, 0,
         join({{measured(600.5f)}, releaseTail(horse)}), false},
        {"model passing, beyond the wilderness range: released at once", 600.5f, true, true, 1,
         join({{measured(600.5f)}, releaseTail(horse)}), false},
        {"not held, beyond the wilderness range: never released",
         900,
         false,
         true,
         1,
         {blockOf(horse), measured(900), guard()},
         false},
        {"not held, model passing, 0xAAB0FE202E9FC9F0 zero, beyond the town range: never released", 400,
         false, true, 0, join({{blockOf(horse), measured(400)}, model, {freeOf(horse), guard()}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        addHorse(horse, at(c.x), c.held, c.free);
        modelTestPasses(c.modelPasses);
        expectSteps(onePass(), pass(join({opening(horse), {heldOf(horse), townTestAt(at(c.x))}, c.steps})));
        EXPECT_EQ(sim::findEntity(horse)->held, c.heldAfter);
    }
}

TEST_F(HorseTrackerTest, ThePlayersHorseIsNeverHeldAndReleasedWheneverListedHeldAndPassingTheModelTest) {
    struct Case {
        const char* name;
        float x;
        bool held;
        bool filtered;
        bool modelPasses;
        int32_t free;
        bool guardOn;
        std::vector<Step> steps; // after the filter
        bool heldAfter;
    };
    const std::vector<Step> model = modelTestOf(playersHorse);
    const Case cases[] = {
        {"failing the filter, far, held: released", 900, true, false, true, 1, false,
         join({{heldOf(playersHorse)}, model, {playersHorseRelease()}}), false},
        {"failing the filter, held, while the guard query is nonzero: released", 900, true, false, true, 1,
         true, join({{heldOf(playersHorse)}, model, {playersHorseRelease()}}), false},
        {"filtered, near, held, while the guard query is nonzero: released by this step alone", 10, true,
         true, true, 0, true,
         join({{heldOf(playersHorse), townTestAt(at(10)), distance(origin, at(10))},
               model,
               {freeOf(playersHorse), heldOf(playersHorse)},
               model,
               {playersHorseRelease()}}),
         false},
        {"filtered, near, not held, passing every other test: not held", 10, false, true, true, 1, false,
         join({{heldOf(playersHorse), townTestAt(at(10)), blockOf(playersHorse), distance(origin, at(10))},
               model,
               {freeOf(playersHorse)},
               model,
               {freeOf(playersHorse), townTestAt(at(10)), heldOf(playersHorse)}}),
         false},
        {"failing the filter, held, failing the model test: kept", 900, true, false, false, 1, false,
         join({{heldOf(playersHorse)}, model}), true},
        {"failing the filter, not held: nothing",
         900,
         false,
         false,
         true,
         1,
         false,
         {heldOf(playersHorse)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        sim::world().guard = c.guardOn ? 1 : 0;
        addHorse(playersHorse, at(c.x), c.held, c.free, c.filtered);
        modelTestPasses(c.modelPasses);
        playersHorseIs(playersHorse);
        expectSteps(onePass(), pass(join({opening(playersHorse), c.steps}), c.guardOn));
        EXPECT_EQ(sim::findEntity(playersHorse)->held, c.heldAfter);
        EXPECT_EQ(playerHorseHandle, playersHorse);
    }
}

TEST_F(HorseTrackerTest, AReleaseThatLeavesThePlayersHorseInTheSlotReleasesItAgainThroughItsHandle) {
    struct Case {
        const char* name;
        bool rewrites;
        std::vector<Step> playersHorseStep;
        bool playersHorseHeldAfter;
    };
    const Case cases[] = {
        {"the slot rewritten to the player's horse: second release", true,
         join({{heldOf(playersHorse)}, modelTestOf(playersHorse), {playersHorseRelease()}}), false},
        {"the slot left as it was: no second release", false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        ready();
        sim::world().releaseRewritesSlot = c.rewrites;
        addHorse(horse, at(900), true).releaseWrites = playersHorse;
        addHorse(playersHorse, at(900), true).listed = false;
        playersHorseIs(playersHorse);
        expectSteps(onePass(), pass(join({opening(horse),
                                          {heldOf(horse), townTestAt(at(900)), distance(origin, at(900))},
                                          releaseTail(horse),
                                          c.playersHorseStep})));
        EXPECT_FALSE(sim::findEntity(horse)->held);
        EXPECT_EQ(sim::findEntity(playersHorse)->held, c.playersHorseHeldAfter);
    }
}

} // namespace
