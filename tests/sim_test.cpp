// The stand-in host itself: if it schedules, answers or clears wrongly, every plugin test lies.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/things.h"
#include "host/natives.h"
#include "host/platform.h"
#include "trackers/landmark_models.h"

using namespace sim;

namespace {

// The host's state is global, so it is reset on both sides of a test: before, against whatever ran
// earlier in the process, and after, so that answers whose lambdas refer to a test's locals do not
// outlive it.
class StandInHost : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
};

// Equal numbers give equal handles, so two registrations under 0xA000 count as one module and
// 0xB000 as another.
ModuleHandle moduleNamed(uintptr_t n) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a made-up module handle, compared and never followed
    return reinterpret_cast<ModuleHandle>(n);
}

// ---- scheduling ----

uint32_t waitMilliseconds;
// A script function takes no arguments, so a test hands values in and reads results back through
// globals like these. The value here is -1 until the wait returns, which cannot be mistaken for a
// frame number.
int resumedAtFrame;
int runsOfWaitOnce;

// Returns instead of looping, so the host must mark the script finished and not start it again.
// The last line is reached only once the wait is over, and so notes the frame in which the script
// resumed.
void waitOnce() {
    ++runsOfWaitOnce;
    scriptWait(waitMilliseconds);
    resumedAtFrame = frameCount();
}

TEST_F(StandInHost, WaitResumesAtTheFirstLaterFrameWhoseGameTimeHasCaughtUp) {
    struct Case {
        int32_t frameMilliseconds;
        int32_t startTime;
        uint32_t wait;
        // The smallest n of at least 1 for which n frames of game time cover the wait. At 30 ms a
        // wait of 100 gives 4, since 3 frames make 90 and 4 make 120. Across the wrap 6 frames
        // make 96 and 7 make 112, so 7, which holds only if elapsed time is compared and not the
        // raw clock values.
        int resumeFrame;
    };
    const Case cases[] = {
        {16, 0, 0, 1},
        {0, 0, 0, 1}, // a frozen clock still gives the next frame
        {16, 0, 10000, 625},
        {16, 0, 10001, 626},
        {16, 5000, 10000, 625},        // measured from the time of the call
        {16, 2147483647 - 20, 100, 7}, // across the wrap of the 32-bit clock
        {30, 0, 100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frameMilliseconds << " ms, start " << c.startTime
                                          << ", wait " << c.wait);
        // Drops the previous case's script and its clock, so that scripts()[0] is this case's and
        // the frames count from 0 again.
        reset();
        setFrameMilliseconds(c.frameMilliseconds);
        // Must precede the frames: the script reads its starting time when it first runs, in frame
        // 0.
        setGameTime(c.startTime);
        waitMilliseconds = c.wait;
        resumedAtFrame = -1;
        runsOfWaitOnce = 0;
        startScript(waitOnce);

        runFrames(c.resumeFrame); // frames 0 .. resumeFrame - 1
        EXPECT_EQ(resumedAtFrame, -1);
        // This is frame number resumeFrame, the first in which the script may go on. The check
        // before it catches a wait that ends too early, the one after it a wait that ends too
        // late.
        runFrame();
        EXPECT_EQ(resumedAtFrame, c.resumeFrame);
        // Three more frames would show a finished script being started a second time.
        runFrames(3);
        EXPECT_EQ(runsOfWaitOnce, 1);
        EXPECT_TRUE(scripts()[0].finished);
    }
}

std::vector<char> runOrder;

// The loop never ends, so scriptWait is what gives control back to the host. Without it the first
// frame would not finish.
void scriptA() {
    for (;;) {
        runOrder.push_back('A');
        scriptWait(0);
    }
}
// The native call between the push and the wait puts an entry in the record that can be traced to
// this script and not to scriptA.
void scriptB() {
    for (;;) {
        runOrder.push_back('B');
        nativeInit(native::guardQuery);
        nativeCall();
        scriptWait(0);
    }
}

TEST_F(StandInHost, ScriptsRunOncePerFrameInRegistrationOrderAndTheRecordNamesThem) {
    // Not part of the host, so reset leaves it alone and the test has to empty it.
    runOrder.clear();
    scriptRegister(moduleNamed(0x1000), scriptA);
    scriptRegisterAdditionalThread(moduleNamed(0x1000), scriptB);
    runFrames(2);

    EXPECT_EQ(std::string(runOrder.begin(), runOrder.end()), "ABAB");
    ASSERT_EQ(scripts().size(), 2u);
    // scriptRegister makes a module's main script; scriptRegisterAdditionalThread adds one beside
    // it that is not main.
    EXPECT_TRUE(scripts()[0].main);
    EXPECT_FALSE(scripts()[1].main);

    std::vector<std::string> seen;
    // Turns an event into "script what @time". Script -1 stands for a call made outside any
    // script, as the two registrations are. The second frame's events carry @16 because a frame
    // lasts 16 ms unless a test sets otherwise.
    for (const Event& event : record())
        seen.push_back(std::to_string(event.script) + " " + describe(event) + " @" +
                       std::to_string(event.gameTime));
    const std::vector<std::string> expected = {
        "-1 register(script 0) @0",
        "-1 registerAdditional(script 1) @0",
        "0 wait(0) @0",
        "1 guardQuery() @0",
        "1 wait(0) @0",
        "0 wait(0) @16",
        "1 guardQuery() @16",
        "1 wait(0) @16",
    };
    EXPECT_EQ(seen, expected);
}

int sleeperRuns;
int unregisteringRuns;
int unregisteringAfterWithdrawal;
int tickerRuns;

// Runs in frame 0 and would wake at 10000 ms, which is frame 625 at 16 ms a frame.
void sleeper() {
    for (;;) {
        ++sleeperRuns;
        scriptWait(10000);
    }
}
// Withdraws its own module on its second run, in frame 1. The wait right after must not return, so
// the counter behind it stays 0 if withdrawal also stops the script that asked for it.
void unregistering() {
    for (;;) {
        if (++unregisteringRuns == 2) {
            scriptUnregister(moduleNamed(0xA000));
            scriptWait(0);
            ++unregisteringAfterWithdrawal;
        }
        scriptWait(0);
    }
}
void ticker() {
    for (;;) {
        ++tickerRuns;
        scriptWait(0);
    }
}

// Three scripts cover the cases: one asleep in a long wait, one running as it makes the call, and
// one of another module that must carry on undisturbed through all 1000 frames.
TEST_F(StandInHost, UnregisterWithdrawsEveryScriptOfTheModuleAsleepOrRunning) {
    sleeperRuns = unregisteringRuns = unregisteringAfterWithdrawal = tickerRuns = 0;
    scriptRegister(moduleNamed(0xA000), sleeper);
    scriptRegisterAdditionalThread(moduleNamed(0xA000), unregistering);
    scriptRegisterAdditionalThread(moduleNamed(0xB000), ticker);

    runFrames(1000); // 16 s: the sleeper would have woken once more
    EXPECT_EQ(sleeperRuns, 1);
    EXPECT_EQ(unregisteringRuns, 2);
    EXPECT_EQ(unregisteringAfterWithdrawal, 0);
    EXPECT_EQ(tickerRuns, 1000);
    EXPECT_TRUE(scripts()[0].withdrawn);
    EXPECT_TRUE(scripts()[1].withdrawn);
    EXPECT_FALSE(scripts()[2].withdrawn);
    // One call withdraws two scripts yet leaves one event, booked to script 1, which made the
    // call.
    int unregisters = 0;
    for (const Event& event : record()) {
        if (event.kind != EventKind::Unregister) continue;
        ++unregisters;
        EXPECT_EQ(event.script, 1);
    }
    EXPECT_EQ(unregisters, 1);
}

// ---- enumeration ----

// Leaves its scripts running: under LeakSanitizer (the sanitizer build) the process's exit must find
// their stacks freed.
TEST(StandInHostExit, ScriptsStillRunningWhenTheProcessEndsAreFreed) {
    // Uses a suite of its own and not the fixture, whose TearDown would reset the host and leave
    // no script running at the exit.
    sim::reset();
    startScript(sleeper);
    startScript(ticker);
    runFrames(2);
    // Both loop for ever, so neither may have finished; otherwise the exit would have no live
    // stack to free.
    EXPECT_FALSE(scripts()[0].finished || scripts()[1].finished);
}

TEST_F(StandInHost, EnumerationListsInWorldOrderClampedToCapacityAndOverrideCount) {
    // Without an override the answer is the smaller of the listed count and the capacity. With
    // one, the forced number is returned as it is, even past the capacity or below zero, while
    // writing still stops at the capacity: forced 6 with room for 3 returns 6 and writes 11, 12,
    // 13. Places beyond the real entities are filled with 0.
    struct Case {
        int capacity;
        bool overridden;
        int forcedCount;
        int returned;
        std::vector<int> written; // then -1s, untouched
    };
    const std::vector<Case> cases = {
        {8, false, 0, 4, {11, 12, 13, 15}},
        {2, false, 0, 2, {11, 12}},
        {0, false, 0, 0, {}},
        {8, true, 6, 6, {11, 12, 13, 15, 0, 0}},
        {3, true, 6, 6, {11, 12, 13}},
        {8, true, 2, 2, {11, 12}},
        {8, true, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "capacity " << c.capacity << ", override " << c.overridden << " " << c.forcedCount);
        reset();
        addEntity(Pool::Pickup, 11, {0, 0, 0});
        addEntity(Pool::Pickup, 12, {0, 0, 0});
        // An object among the pickups: it must not show up in their list nor take a place in it.
        addEntity(Pool::Object, 20, {0, 0, 0});
        addEntity(Pool::Pickup, 13, {0, 0, 0});
        // In the world but not listed, so the enumerator has to pass over it and go from 13 to 15.
        addEntity(Pool::Pickup, 14, {0, 0, 0}).listed = false;
        addEntity(Pool::Pickup, 15, {0, 0, 0});
        if (c.overridden) overrideCount(Pool::Pickup, c.forcedCount);

        // Filled with -1 first, so a slot the enumerator wrote as 0 can be told from one it never
        // touched.
        int handles[8];
        for (int& h : handles)
            h = -1;
        EXPECT_EQ(worldGetAllPickups(handles, c.capacity), c.returned);
        std::vector<int> expected = c.written;
        expected.resize(8, -1);
        EXPECT_EQ(std::vector<int>(handles, handles + 8), expected);
        // Exactly one event: building the world and setting the override leave no trace in the
        // record, and the enumeration leaves one.
        ASSERT_EQ(record().size(), 1u);
        EXPECT_EQ(describe(record()[0]),
                  "enumerate(Pickup, " + std::to_string(c.capacity) + ") -> " + std::to_string(c.returned));
    }
    reset();
    addEntity(Pool::Object, 20, {0, 0, 0});
    overrideCount(Pool::Pickup, 5); // one kind's override leaves the others alone
    int handles[4] = {-1, -1, -1, -1};
    EXPECT_EQ(worldGetAllObjects(handles, 4), 1);
    EXPECT_EQ(worldGetAllPeds(handles, 4), 0);
}

// ---- answers ----

int32_t call(uint64_t hash, const std::vector<uint64_t>& arguments) {
    // The same three steps the typed callers stand for, done by hand: begin with the hash, push
    // each argument as a raw 64-bit slot, then read the first result slot as a 32-bit number.
    nativeInit(hash);
    for (uint64_t a : arguments)
        nativePush64(a);
    return readInt(nativeCall());
}

TEST_F(StandInHost, AnAnswerForTheEntityBeatsOneForTheHashWhichBeatsTheWorld) {
    addEntity(Pool::Object, 42, {0, 0, 0}).held = true;
    // Handle -1 has all its bits set, which makes it the case where a handle widened to 64 bits
    // with its sign differs from one widened with zeros.
    addEntity(Pool::Object, -1, {0, 0, 0}).excluded = 5;
    EXPECT_EQ(call(native::heldQuery, {42}), 1);
    EXPECT_EQ(call(native::heldQuery, {43}), 0);

    // An answer for the hash covers handles the world knows and those it does not: 43 names no
    // entity and still gets 7.
    answer(native::heldQuery, intAnswer(7));
    EXPECT_EQ(call(native::heldQuery, {42}), 7);
    EXPECT_EQ(call(native::heldQuery, {43}), 7);

    answerFor(native::heldQuery, 42, intAnswer(9));
    EXPECT_EQ(call(native::heldQuery, {42}), 9);
    EXPECT_EQ(call(native::heldQuery, {43}), 7);

    // The entity is the first argument's low 32 bits, so a sign-extended handle matches too.
    EXPECT_EQ(callWord64(native::exclusionQuery, signExtended(-1)), 5u);
    // The value's low 32 bits are zero, so a result cut to 32 bits anywhere on the way would read
    // 0 and fail.
    answerFor(native::exclusionQuery, -1, word64Answer(0x100000000ull));
    EXPECT_EQ(callWord64(native::exclusionQuery, signExtended(-1)), 0x100000000ull);

    // A known native with no role answers zero and is not unknown; a foreign hash is.
    EXPECT_EQ(call(native::objectFilterFirst, {42}), 0);
    EXPECT_EQ(unknownNativeCalls(), 0);
    EXPECT_EQ(call(0x1234, {42}), 0);
    EXPECT_EQ(unknownNativeCalls(), 1);
    // Once a test has given an answer for a foreign hash, calls to it no longer count as unknown,
    // so the counter stays at 1.
    answer(0x1234, intAnswer(3));
    EXPECT_EQ(call(0x1234, {42}), 3);
    EXPECT_EQ(unknownNativeCalls(), 1);

    // Entities, given answers and the counter of unknown calls all go with the reset.
    reset();
    EXPECT_EQ(call(native::heldQuery, {42}), 0);
    EXPECT_EQ(unknownNativeCalls(), 0);
}

TEST_F(StandInHost, ANativeCallCarriesManyArgumentsAndAnswersInSlots) {
    // Refer to locals from inside the registered answer, which is therefore good for calls within
    // this test body alone; TearDown drops it.
    int seenCount = 0;
    uint64_t seenLast = 0;
    answer(0xABCD, [&](const NativeArguments& arguments) {
        seenCount = arguments.count;
        seenLast = arguments.slots[arguments.count - 1];
        Answer a;
        for (int i = 0; i < 4; ++i)
            a.slots[i] = 100 + i;
        return a;
    });
    nativeInit(0xABCD);
    // Argument i carries i * 3, so the last of the 40 is 39 * 3 = 117 and a lost or shifted
    // argument shows in its value.
    for (uint64_t i = 0; i < 40; ++i)
        nativePush64(i * 3);
    const uint64_t* slots = nativeCall();
    EXPECT_EQ(seenCount, 40);
    EXPECT_EQ(seenLast, 39u * 3);
    EXPECT_EQ(slots[0], 100u);
    EXPECT_EQ(slots[3], 103u);
    ASSERT_EQ(record().size(), 1u);
    EXPECT_EQ(record()[0].arguments.size(), 40u);
    EXPECT_EQ(record()[0].arguments[39], 39u * 3);
    // The record keeps the result slots as well as the arguments, so a test can look up later what
    // a call was told.
    EXPECT_EQ(record()[0].result.slots[2], 102u);

    // A new call starts with no arguments.
    nativeInit(0xABCD);
    nativeCall();
    EXPECT_EQ(seenCount, 0);
}

TEST_F(StandInHost, TheWorldAnswersByRole) {
    // The player needs no entity: position queries for this handle are answered from
    // playerPosition, while other handles are looked up among the entities and give zeros if
    // absent.
    world().playerCharacter = 1;
    world().playerPosition = {10, 20, 30};
    // Centre x and y, then the radius: y = 150 is exactly 50 away and still inside, 150.5 is
    // outside.
    world().towns.push_back({100, 100, 50});
    addEntity(Pool::Object, 42, {1.5f, -2, 3}).model = 0xDEADBEEF;
    addEntity(Pool::Ped, 77, {0, 0, 0}).corpse = true;
    setGameTime(12345);

    Vector3 player = callVector3(native::positionQuery, 1, 1, 1);
    EXPECT_EQ(player.x, 10);
    EXPECT_EQ(player.z, 30);
    Vector3 at = callVector3(native::positionQuery, 42, 1, 1);
    EXPECT_EQ(at.x, 1.5f);
    EXPECT_EQ(at.y, -2);
    Vector3 nowhere = callVector3(native::positionQuery, 99, 1, 1);
    EXPECT_EQ(nowhere.x, 0);
    EXPECT_EQ(nowhere.y, 0);

    // The differences are 3, 4 and 12, and 9 + 16 + 144 = 169, whose root is 13. Leaving out the
    // height would give 5.
    EXPECT_EQ(callFloat(native::distanceQuery, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 15.0f), 13.0f);
    EXPECT_EQ(callInt(native::townTest, 100.0f, 150.0f, 999.0f, 1), 1); // on the edge, whatever the height
    EXPECT_EQ(callInt(native::townTest, 100.0f, 150.5f, 0.0f, 1), 0);

    EXPECT_EQ(callInt(native::heldQuery, 42), 0);
    // A hold made through the native must show both in the entity's own field and in the answer of
    // the held query.
    callVoid(native::holdCall, 42, 1, 1);
    EXPECT_TRUE(findEntity(42)->held);
    EXPECT_EQ(callInt(native::heldQuery, 42), 1);

    // The hash has its top bit set and comes back as a negative int, so it is cast to unsigned
    // before comparing.
    EXPECT_EQ(static_cast<uint32_t>(callInt(native::modelQuery, 42)), 0xDEADBEEFu);
    EXPECT_EQ(callInt(native::corpseTest, 77, 1), 1);
    EXPECT_EQ(callInt(native::corpseTest, 42, 1), 0);
    EXPECT_EQ(callInt(native::gameTimer), 12345);
    EXPECT_EQ(callInt(native::playerIdQuery), 7);
    EXPECT_EQ(unknownNativeCalls(), 0);
}

// Each per-entity native answers from its own field of the entity its first argument names, and
// zero for any other entity.
TEST_F(StandInHost, PerEntityNativesAnswerFromTheirOwnField) {
    struct Case {
        uint64_t native;
        // Sets the one field behind the native in this row. A lambda without captures converts to
        // a plain function pointer, so the table needs nothing more.
        void (*give)(Entity&);
        int32_t expected;
    };
    const Case cases[] = {
        {.native = native::objectFilterFirst, .give = [](Entity& e) { e.filterFirst = 3; }, .expected = 3},
        {.native = native::objectFilterSecond, .give = [](Entity& e) { e.filterSecond = 4; }, .expected = 4},
        {.native = native::objectPassFirst, .give = [](Entity& e) { e.passFirst = 5; }, .expected = 5},
        {.native = native::objectPassSecond, .give = [](Entity& e) { e.passSecond = 6; }, .expected = 6},
        {.native = native::objectPassThird, .give = [](Entity& e) { e.passThird = 7; }, .expected = 7},
        {.native = native::objectSkipLast, .give = [](Entity& e) { e.skipLast = 8; }, .expected = 8},
        {.native = native::markerQuery,
         .give = [](Entity& e) { e.marker = game::wagonMarker; },
         .expected = game::wagonMarker},
        {.native = native::vehiclePedQuery, .give = [](Entity& e) { e.driver = 55; }, .expected = 55},
        {.native = native::vehicleTermTest, .give = [](Entity& e) { e.term = true; }, .expected = 1},
        {.native = native::vehicleIndexGuard, .give = [](Entity& e) { e.indexGuard = true; }, .expected = 1},
        {.native = native::pedKindQuery,
         .give = [](Entity& e) { e.pedKind = game::horsePedKind; },
         .expected = game::horsePedKind},
        {.native = native::horseFreeTest, .give = [](Entity& e) { e.horseFree = true; }, .expected = 1},
        {.native = native::horseBlockTest, .give = [](Entity& e) { e.horseBlocked = true; }, .expected = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nativeName(c.native));
        reset();
        c.give(addEntity(Pool::Vehicle, 42, {0, 0, 0}));
        // A second entity with nothing set: a host that remembered the last value given, and not
        // whose it was, would answer for it too.
        addEntity(Pool::Vehicle, 43, {0, 0, 0});
        // Guards against two natives sharing a field: with only this row's field set on 42, the
        // natives of the other rows must still say 0.
        for (const Case& other : cases) { // every other native stays neutral for it
            if (other.native == c.native) continue;
            EXPECT_EQ(callInt(other.native, 42, -1), 0) << nativeName(other.native);
        }
        EXPECT_EQ(callInt(c.native, 42, -1), c.expected);
        EXPECT_EQ(callInt(c.native, 43, -1), 0);
        EXPECT_EQ(callInt(c.native, 99, -1), 0); // no such entity
    }
}

TEST_F(StandInHost, ModelTestsAnswerFromTheWorldsLists) {
    EXPECT_EQ(callInt(native::horseModelTest, static_cast<int32_t>(horseModel())), 1); // the game's horses
    EXPECT_EQ(callInt(native::horseModelTest, 0x1234), 0);
    EXPECT_EQ(callInt(native::vehicleModelExcluded, 0x1234), 0);
    // Assigning replaces the list and does not add to it, which is why the game's own horse model
    // is no longer a horse below.
    world().horseModels = {0x1234};
    world().excludedVehicleModels = {0x5678};
    EXPECT_EQ(callInt(native::horseModelTest, 0x1234), 1);
    EXPECT_EQ(callInt(native::horseModelTest, static_cast<int32_t>(horseModel())), 0);
    EXPECT_EQ(callInt(native::vehicleModelExcluded, 0x5678), 1);
}

// The builder: each kind listed by its enumerator, with its model and the answers that make it what
// it is; the player's horse becomes the world's.
TEST_F(StandInHost, TheBuilderMakesEachKindWithItsEnumeratorModelAndAnswers) {
    // Some kinds differ in a single answer. A corpse and a person share enumerator and model and
    // are told apart by the corpse test; the player's horse differs from any other horse by being
    // named in world().playerHorse.
    struct Case {
        ThingKind kind;
        Pool enumerator;
        const char* model;
        bool corpse;
        bool horse;
    };
    const Case cases[] = {
        {ThingKind::Weapon, Pool::Pickup, "w_repeater_carbine01", false, false},
        {ThingKind::Corpse, Pool::Ped, "a_m_m_valfarmer_01", true, false},
        {ThingKind::LooseObject, Pool::Object, "p_crate03x", false, false},
        {ThingKind::Landmark, Pool::Object, landmarkModelNames[0], false, false}, // the plugin's first
        {ThingKind::Wagon, Pool::Vehicle, "wagon02x", false, false},
        {ThingKind::Horse, Pool::Ped, "a_c_horse_morgan_bay", false, true},
        {ThingKind::Person, Pool::Ped, "a_m_m_valfarmer_01", false, false},
        {ThingKind::PlayersHorse, Pool::Ped, "a_c_horse_morgan_bay", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(thingKey(c.kind));
        reset();
        Entity& thing = addThing(c.kind, 42, {1, 2, 0});
        EXPECT_EQ(thing.kind, c.enumerator);
        EXPECT_EQ(thing.position.y, 2);
        EXPECT_EQ(static_cast<uint32_t>(callInt(native::modelQuery, 42)), modelNameHash(c.model));
        EXPECT_EQ(callInt(native::corpseTest, 42, 1), c.corpse ? 1 : 0);
        EXPECT_EQ(callInt(native::pedKindQuery, 42), c.horse ? game::horsePedKind : 0);
        EXPECT_EQ(callInt(native::horseFreeTest, 42, -1), c.horse ? 1 : 0);
        EXPECT_EQ(callInt(native::horseModelTest, callInt(native::modelQuery, 42)), c.horse ? 1 : 0);
        EXPECT_EQ(world().playerHorse, c.kind == ThingKind::PlayersHorse ? 42 : 0);
        // The model must stand exactly once in the plugin's landmark list for a landmark and not
        // at all for the other kinds, or a thing would be taken for the wrong kind.
        const std::vector<uint32_t>& landmarks = landmarkHashes();
        EXPECT_EQ(std::count(landmarks.begin(), landmarks.end(), thing.model),
                  c.kind == ThingKind::Landmark ? 1 : 0);
    }
    reset();
    // A model name given to the builder takes the place of the kind's usual one.
    EXPECT_EQ(addThing(ThingKind::Landmark, 7, {0, 0, 0}, "p_chalksign01x").model,
              modelNameHash("p_chalksign01x"));
}

// The player's horse goes with the player along the path, and stays put when the player is placed
// by hand.
TEST_F(StandInHost, ThePlayersHorseFollowsThePlayerAlongThePathOnly) {
    addThing(ThingKind::PlayersHorse, 9, {50, 0, 0});
    world().playerPosition = {0, 0, 0};
    runFrame();
    EXPECT_EQ(findEntity(9)->position.x, 50);
    // A point is a time in seconds, then x and y, so this path covers 100 units in 100 ms, one
    // unit per millisecond. The first frame ended at 16 ms and the next lasts 10, which puts the
    // player at x = 26.
    world().path = {{0, 0, 0}, {0.1, 100, 0}};
    setFrameMilliseconds(10);
    runFrame(); // ends at 26 ms
    EXPECT_FLOAT_EQ(world().playerPosition.x, 26);
    // The horse is set on the player's place, not moved by the same distance, which would have
    // given 76 from its start at 50.
    EXPECT_FLOAT_EQ(findEntity(9)->position.x, 26);
}

TEST_F(StandInHost, AReleaseClearsHeldAndRewritesTheSlotOnlyWhenAsked) {
    // All three releases are tried on the same vehicle entity: clearing the hold does not depend
    // on the pool the entity is in.
    for (uint64_t release : {native::objectRelease, native::pedRelease, native::vehicleRelease}) {
        SCOPED_TRACE(nativeName(release));
        reset();
        Entity& entity = addEntity(Pool::Vehicle, 42, {0, 0, 0});
        entity.held = true;
        // What the slot would be overwritten with. It matters only while
        // world().releaseRewritesSlot is on, so the first release leaves 42 in place, and the
        // second call can use the slot again.
        entity.releaseWrites = 0;
        int32_t slot = 42;
        callVoid(release, &slot);
        EXPECT_FALSE(findEntity(42)->held);
        EXPECT_EQ(slot, 42);

        findEntity(42)->held = true;
        world().releaseRewritesSlot = true;
        callVoid(release, &slot);
        EXPECT_FALSE(findEntity(42)->held);
        EXPECT_EQ(slot, 0);

        int32_t stranger = 43; // names nothing: left as it is
        callVoid(release, &stranger);
        EXPECT_EQ(stranger, 43);
    }
}

TEST_F(StandInHost, ModelNamesHashLikeTheGame) {
    // The upper-case spelling must give the same hash, since letters are lowered before hashing,
    // and the empty name gives 0.
    EXPECT_EQ(modelNameHash("p_sign01x"), 0xD90D1322u); // one-at-a-time, worked out by hand
    EXPECT_EQ(modelNameHash("P_Sign01X"), 0xD90D1322u);
    EXPECT_EQ(modelNameHash(""), 0u);
    EXPECT_EQ(static_cast<uint32_t>(callInt(native::nameHash, "p_sign01x")), 0xD90D1322u);
}

// ---- cleanup ----

TEST_F(StandInHost, CleanupClearsAnUnheldFarEntityAfterCleanupMsAndNeverAHeldOne) {
    // The limits are 100 units and 1000 ms. At 16 ms a frame, 62 frames make 992 ms and 64 make
    // 1024, so entity 11 must outlast the first and be gone by the second.
    world().cleanupDistance = 100;
    world().cleanupMs = 1000;
    addEntity(Pool::Object, 11, {500, 0, 0});             // far
    addEntity(Pool::Object, 12, {500, 0, 0}).held = true; // far but held
    addEntity(Pool::Object, 13, {100, 0, 0});             // at the edge: near
    addEntity(Pool::Object, 14, {500, 0, 0});             // far, but comes back for a moment

    runFrames(40);
    findEntity(14)->position = {0, 0, 0};
    // The frame between the two moves is needed: cleanup has to see entity 14 near once for its
    // time away to start anew. Moved there and back within one frame, it would be cleared along
    // with 11.
    runFrame();
    findEntity(14)->position = {0, 500, 0};
    runFrames(21); // 62 frames: under a second for anyone
    EXPECT_NE(findEntity(11), nullptr);
    runFrames(2);
    EXPECT_EQ(findEntity(11), nullptr);
    ASSERT_EQ(clearedEntities().size(), 1u);
    EXPECT_EQ(clearedEntities()[0].handle, 11);

    runFrames(36); // 14 has been far again for 58 frames since it came back
    EXPECT_NE(findEntity(14), nullptr);
    runFrames(8);
    EXPECT_EQ(findEntity(14), nullptr);

    // Eight more seconds of game time, far beyond cleanupMs, for the held entity and the one
    // exactly at the limit. Neither may go, so the total stays at two.
    runFrames(500);
    EXPECT_NE(findEntity(12), nullptr);
    EXPECT_NE(findEntity(13), nullptr);
    EXPECT_EQ(clearedEntities().size(), 2u);
}

// ---- platform seams and names ----

TEST_F(StandInHost, PlatformSeamsReadTheSimClocksOutputAndSettingsFiles) {
    EXPECT_EQ(calendarSeconds(), 1000000);
    // The calendar counts frames, not game time: 60 frames make a calendar second here although
    // the game clock has moved by only 960 ms.
    setCalendarFramesPerSecond(60);
    runFrames(59);
    EXPECT_EQ(calendarSeconds(), 1000000);
    runFrame();
    EXPECT_EQ(calendarSeconds(), 1000001);

    writeOutput("FPS: 60\n");
    ASSERT_EQ(outputLines(), std::vector<std::string>{"FPS: 60\n"});
    EXPECT_EQ(describe(record().back()), "output(\"FPS: 60\\n\")");

    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char directory[] = "/tmp/sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::string file = std::string(directory) + "/KelmTarrow.ini";
    // The stream is a temporary, so it is closed and its text written out by the end of this
    // statement, before the file is read.
    std::ofstream(file) << "[RANGE]\nDeletion_Range_In_Town=450\n";
    // The same file named with a backslash, as under Windows. Reading 450 and not the fallback 300
    // shows that the seam turned the separator and found the file.
    std::string windowsPath = std::string(directory) + "\\KelmTarrow.ini";
    EXPECT_EQ(readSettingInt("RANGE", "Deletion_Range_In_Town", 300, windowsPath.c_str()), 450);
    // The file goes first, since rmdir removes only an empty directory.
    unlink(file.c_str());
    rmdir(directory);
}

TEST_F(StandInHost, AnUnknownHashIsNamedByItsDigits) {
    EXPECT_EQ(nativeName(native::horseFreeTest), "horseFreeTest");
    // Padded with zeros to all 16 digits of the 64-bit hash.
    EXPECT_EQ(nativeName(0x1234), "0x0000000000001234");
}

} // namespace
