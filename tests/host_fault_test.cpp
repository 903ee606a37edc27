// A host that misbehaves: counts out of range, handles that name nothing, distances that are not
// numbers, a game timer at its wrap, an unreadable calendar, loading and the guard flipping every
// frame, releases that write junk into the slot, and natives writing arbitrary values through the
// addresses they get. Nothing may crash or touch memory outside the plugin's own; each test says
// what the plugin does instead.
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <functional>

#include "core/entry.h"
#include "core/roster.h"
#include "trackers/horse_tracker.h"
#include "trackers/landmark_models.h"
#include "trackers/vehicle_tracker.h"
#include "sim/categories.h"
#include "support.h"

using namespace test;
using sim::Pool;

namespace {

constexpr EntityHandle player = 1;
constexpr EntityHandle excludedEntity = 0x77; // what the excluded-model query names
constexpr uint32_t excludedModel = 0xE7C1DE00;
ModuleHandle const module = reinterpret_cast<ModuleHandle>(0x180000000ull);

Vector3 at(float x) {
    return Vector3{x, 0, 0};
}

// One tracker, and the kind of thing it holds when it lies within range.
struct TrackerCase {
    const char* name;
    ScriptFunction run;
    sim::ThingKind thing;
    uint64_t release;
};

TrackerCase trackerOf(ScriptFunction run, sim::ThingKind thing, const char* name = nullptr) {
    const sim::CategoryRow& category = sim::categoryRows[sim::categoryOf(thing)];
    return TrackerCase{name != nullptr ? name : category.tracker, run, thing, category.release};
}

const TrackerCase weapons = trackerOf(weaponTracker, sim::ThingKind::Weapon);
const TrackerCase corpses = trackerOf(corpseTracker, sim::ThingKind::Corpse);
const TrackerCase objects = trackerOf(objectTracker, sim::ThingKind::LooseObject);
const TrackerCase landmarks =
    trackerOf(objectTracker, sim::ThingKind::Landmark, "object tracker, a landmark");
const TrackerCase vehicles = trackerOf(vehicleTracker, sim::ThingKind::Wagon);
const TrackerCase horses = trackerOf(horseTracker, sim::ThingKind::Horse);

Pool enumeratorOf(const TrackerCase& tracker) {
    return sim::enumeratorOf(tracker.thing);
}

// A thing the tracker holds when it lies within range.
sim::Entity& addEligible(const TrackerCase& tracker, EntityHandle handle, Vector3 position) {
    if (tracker.thing == sim::ThingKind::Wagon)
        vehicleTrackerState.vehicleQuerySecond =
            0; // the hold condition holds whatever the zone and the term say
    return sim::addThing(tracker.thing, handle, position);
}

// The whole plugin from its entry, as the host loads it: nothing arranged beyond the reset.
struct WholePluginFaultTest : HostTest {
    // The stand-in host's state goes at exit without the scripts still running on it, which the leak
    // checker would report: end them here.
    void TearDown() override { sim::reset(); }
};

// One tracker at a time, in a ready and healthy world in which the object tracker's excluded model
// is one no test uses.
struct HostFaultTest : WholePluginFaultTest {
    void arrange() override {
        readyToTrack();
        sim::answer(native::excludedModelEntityQuery, sim::intAnswer(excludedEntity));
        sim::answerFor(native::modelQuery, excludedEntity,
                       sim::intAnswer(static_cast<int32_t>(excludedModel)));
    }
};

std::vector<sim::Event> onePass(ScriptFunction tracker) {
    sim::startScript(tracker);
    sim::runFrame();
    return eventsOf(0);
}

int countOf(const std::vector<sim::Event>& events, uint64_t hash) {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [hash](const sim::Event& event) { return event.hash == hash; }));
}

// ---- counts ----

TEST_F(HostFaultTest, CountsOutsideTheArrayAreClampedToItForEveryTracker) {
    // One native that each tracker asks exactly once per entity step. The weapon tracker's counts are
    // in the sweep's tests; the clamp is the same for all, and any read past the array's end is
    // reported by the sanitizer build.
    struct PerEntity {
        const TrackerCase& tracker;
        uint64_t hash;
    };
    const PerEntity cases[] = {{.tracker = objects, .hash = native::objectFilterFirst},
                               {.tracker = corpses, .hash = native::heldQuery},
                               {.tracker = vehicles, .hash = native::vehicleQuery},
                               {.tracker = horses, .hash = native::pedKindQuery}};
    for (const PerEntity& c : cases) {
        for (int count : {INT32_MIN, -1, 0, 30001, INT32_MAX}) {
            SCOPED_TRACE(testing::Message() << c.tracker.name << ", count " << count);
            startFresh();
            sim::setRecording(false);
            addEligible(c.tracker, 0x40, at(10));
            sim::overrideCount(enumeratorOf(c.tracker), count);
            int steps = 0;
            sim::answer(c.hash, [&steps](const sim::NativeArguments&) {
                ++steps;
                return sim::Answer{};
            });
            sim::startScript(c.tracker.run);
            sim::runFrame();
            EXPECT_EQ(steps, count <= 0 ? 0 : handleCapacity)
                << "a count of zero or less: no entity; above: the whole array";
        }
    }
}

// ---- handles that name nothing ----

TEST_F(HostFaultTest, HandlesThatNameNothingArePassedOnLikeAnyOther) {
    // The host lists them, then the game answers zeros for them (position at the origin, no model,
    // not held unless the test says so). The plugin asks nothing about whether a handle is alive:
    // each goes through the steps of its tracker unchanged.
    const EntityHandle ghosts[] = {0, -1, INT32_MIN, INT32_MAX, 0x7777};
    struct Case {
        const TrackerCase& tracker;
        bool heldNear;    // not held, at the player's feet: the hold call gets every ghost
        bool releasedFar; // answered held, 5000 away: the release call gets every slot
    };
    // Corpse: the corpse test answers zero, but the release branch does not ask it. Horse: the
    // ped-kind filter answers zero, and the player's-horse step finds ghost 0 equal to the handle the
    // horse native left (0) but the model test zero. Vehicle: nothing writes vehicleQuerySecond, so
    // the hold condition holds.
    const Case cases[] = {{.tracker = weapons, .heldNear = true, .releasedFar = true},
                          {.tracker = corpses, .heldNear = false, .releasedFar = true},
                          {.tracker = objects, .heldNear = true, .releasedFar = true},
                          {.tracker = vehicles, .heldNear = true, .releasedFar = true},
                          {.tracker = horses, .heldNear = false, .releasedFar = false}};
    for (const Case& c : cases) {
        for (bool far : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.tracker.name << (far ? ", held and far" : ", near"));
            startFresh();
            if (far) sim::world().playerPosition = at(5000);
            for (EntityHandle ghost : ghosts) {
                sim::addEntity(enumeratorOf(c.tracker), ghost, at(0)); // listed, and nothing in the game
                if (far) sim::answerFor(native::heldQuery, ghost, sim::intAnswer(1));
            }
            // Gone between the listing and the first question about them.
            sim::answerFor(native::positionQuery, player, [](const sim::NativeArguments&) {
                sim::world().entities.clear();
                return sim::vectorAnswer(sim::world().playerPosition);
            });
            std::vector<sim::Event> events = onePass(c.tracker.run);

            std::vector<uint64_t> holds, released;
            for (const sim::Event& event : events) {
                if (event.hash == native::holdCall) holds.push_back(event.arguments[0]);
                if (event.hash == c.tracker.release) { // the slot still holds what the host wrote
                    // NOLINTNEXTLINE(performance-no-int-to-ptr): the plugin pushed the slot's address
                    released.push_back(arg(*reinterpret_cast<const int32_t*>(event.arguments[0])));
                }
            }
            std::vector<uint64_t> every;
            for (EntityHandle ghost : ghosts)
                every.push_back(arg(ghost));
            EXPECT_EQ(holds, !far && c.heldNear ? every : std::vector<uint64_t>{});
            EXPECT_EQ(released, far && c.releasedFar ? every : std::vector<uint64_t>{});
        }
    }
}

// ---- distances that are not numbers ----

TEST_F(HostFaultTest, NanDistancesNeitherHoldNorReleaseAndInfiniteOnesLieBeyondEveryRange) {
    // A NaN distance is neither within the add range nor beyond a deletion range (or 1200, or the
    // horse rule's ranges): the entity keeps its state. +inf lies beyond every range: never held, and
    // released when held. -inf lies within every range: held, and never released.
    enum class Outcome { KeepsItsState, BeyondEveryRange, WithinEveryRange };
    enum class Where { Entity, Player, Answer };
    struct Reading {
        const char* name;
        Where where;
        float value;
        Outcome outcome;
    };
    const Reading readings[] = {
        {.name = "the entity at x = NaN",
         .where = Where::Entity,
         .value = NAN,
         .outcome = Outcome::KeepsItsState},
        {.name = "the entity at x = +inf",
         .where = Where::Entity,
         .value = INFINITY,
         .outcome = Outcome::BeyondEveryRange},
        {.name = "the entity at x = -inf",
         .where = Where::Entity,
         .value = -INFINITY,
         .outcome = Outcome::BeyondEveryRange},
        {.name = "the player at x = NaN",
         .where = Where::Player,
         .value = NAN,
         .outcome = Outcome::KeepsItsState},
        {.name = "the player at x = +inf",
         .where = Where::Player,
         .value = INFINITY,
         .outcome = Outcome::BeyondEveryRange},
        {.name = "the distance answered NaN",
         .where = Where::Answer,
         .value = NAN,
         .outcome = Outcome::KeepsItsState},
        {.name = "the distance answered +inf",
         .where = Where::Answer,
         .value = INFINITY,
         .outcome = Outcome::BeyondEveryRange},
        {.name = "the distance answered -inf",
         .where = Where::Answer,
         .value = -INFINITY,
         .outcome = Outcome::WithinEveryRange},
    };
    const TrackerCase* trackers[] = {&weapons, &corpses, &objects, &landmarks, &vehicles, &horses};
    for (const TrackerCase* tracker : trackers) {
        for (const Reading& reading : readings) {
            for (bool held : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << tracker->name << ", " << reading.name << (held ? ", held" : ""));
                startFresh();
                sim::Entity& entity = addEligible(*tracker, 0x40, at(10));
                entity.held = held;
                if (reading.where == Where::Entity) entity.position = at(reading.value);
                if (reading.where == Where::Player) sim::world().playerPosition = at(reading.value);
                if (reading.where == Where::Answer)
                    sim::answer(native::distanceQuery, sim::floatAnswer(reading.value));
                onePass(tracker->run);
                bool heldAfter = reading.outcome == Outcome::KeepsItsState      ? held
                                 : reading.outcome == Outcome::WithinEveryRange ? true
                                                                                : false;
                EXPECT_EQ(sim::findEntity(0x40)->held, heldAfter);
            }
        }
    }
}

// ---- the whole roster under a misbehaving clock ----

// Entities of every kind at 0, 250, ..., 1000 along x, eligible where they are within range.
void spreadEntities() {
    const TrackerCase* trackers[] = {&weapons, &corpses, &objects, &vehicles, &horses};
    EntityHandle handle = 0x100;
    for (const TrackerCase* tracker : trackers) {
        for (float x = 0; x <= 1000; x += 250) {
            addEligible(*tracker, handle++, at(x));
        }
    }
}

uint64_t heldBits() {
    uint64_t bits = 0;
    for (size_t i = 0; i < sim::world().entities.size(); ++i)
        if (sim::world().entities[i].held) bits |= 1ull << i;
    return bits;
}

TEST_F(WholePluginFaultTest, TheWholeRosterRunsFrameForFrameTheSameFromJustBelowTheTimersWrap) {
    // The stand-in clock wraps modulo 2^32 as the game's does. The governor's three stopwatches (the
    // healthy verdict's lapse, growth and shrinking) and the host's 10000 ms waits (a tracker's pause,
    // a loading pass) measure across the wrap exactly as anywhere else: every frame's verdict,
    // readiness, ranges, held flags and FPS lines are those of a run far from the wrap.
    struct Frame {
        bool healthy, ready;
        int32_t town, wilderness;
        uint64_t held;
        size_t lines;
        bool operator==(const Frame&) const = default;
    };
    auto run = [this](int32_t startTime) {
        startFresh("[RANGE]\nDeletion_Range_In_Town=340\nDeletion_Range_Wilderness=420\n");
        sim::setGameTime(startTime);
        sim::setRecording(false);
        spreadEntities();
        DllMain(module, DLL_PROCESS_ATTACH, nullptr);
        std::vector<Frame> frames;
        for (int f = 0; f < 2600; ++f) {
            // Poor (20 a second), then healthy (62 a second) with a pause and a loading stretch in it.
            if (f == 0) sim::setCalendarFramesPerSecond(20);
            if (f == 500) sim::setCalendarFramesPerSecond(62);
            sim::world().guard = sim::world().readiness = (f >= 900 && f < 903) ? 1 : 0;
            sim::world().loading = (f >= 1700 && f < 1702) ? 1 : 0;
            sim::world().playerPosition = at(500 + 500 * sinf(static_cast<float>(f) / 120));
            sim::runFrame();
            frames.push_back({sharedState.frameRateHealthy, sharedState.worldReady,
                              sharedState.townDeletionRange, sharedState.wildernessDeletionRange, heldBits(),
                              sim::outputLines().size()});
        }
        return frames;
    };
    std::vector<Frame> steady = run(1000000);
    // The run must have something to compare: verdicts given and lapsing, ranges moving both ways,
    // holds and releases.
    int verdictChanges = 0, heldChanges = 0;
    int32_t lowest = 420, highestAfterLowest = 0;
    for (size_t f = 1; f < steady.size(); ++f) {
        verdictChanges += steady[f].healthy != steady[f - 1].healthy;
        heldChanges += steady[f].held != steady[f - 1].held;
        if (steady[f].wilderness < lowest) {
            lowest = steady[f].wilderness;
            highestAfterLowest = lowest;
        }
        highestAfterLowest = std::max(highestAfterLowest, steady[f].wilderness);
    }
    ASSERT_GE(verdictChanges, 4);
    ASSERT_GE(heldChanges, 10);
    ASSERT_LT(lowest, 400);
    ASSERT_GT(highestAfterLowest, lowest + 30);

    // The wrap in the first frame, while the poor stretch shrinks the ranges, in the pause, in the
    // healthy stretch and in the loading pass: the clock reads 2147483647 - 7 when that frame begins.
    for (int wrapFrame : {0, 300, 905, 1300, 1705}) {
        SCOPED_TRACE(testing::Message() << "the wrap in frame " << wrapFrame);
        std::vector<Frame> wrapped = run(2147483647 - 7 - 16 * wrapFrame);
        ASSERT_EQ(wrapped.size(), steady.size());
        for (size_t f = 0; f < steady.size(); ++f) {
            ASSERT_TRUE(wrapped[f] == steady[f]) << "first difference in frame " << f;
        }
    }
}

TEST_F(WholePluginFaultTest, AnUnreadableCalendarLetsTheVerdictLapseAndTheCountGoOn) {
    // While time answers -1 the governor evaluates nothing: no FPS line, and the healthy verdict
    // lapses 5000 ms after it was given, so the trackers hold nothing new and the ranges shrink.
    // Releases go on. Once time reads again, the first pass a second or more past the last stamp
    // prints every pass counted since, and holds resume with the verdict.
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    sim::setRecording(false);
    sim::setCalendarFramesPerSecond(62);
    sim::Entity& farHeld = sim::addThing(sim::ThingKind::Weapon, 0x20, at(900));
    farHeld.held = true;
    farHeld.listed = false;                                // appears later
    sim::addThing(sim::ThingKind::Weapon, 0x21, at(5000)); // comes near later
    int lastLineFrame = 0;
    size_t lines = 0;
    auto frame = [&] {
        sim::runFrame();
        if (sim::outputLines().size() != lines) lastLineFrame = sim::frameCount();
        lines = sim::outputLines().size();
    };
    for (int f = 0; f < 200; ++f)
        frame();
    ASSERT_TRUE(sharedState.frameRateHealthy);
    ASSERT_EQ(sharedState.wildernessDeletionRange, 600);

    sim::setCalendarFramesPerSecond(0);
    int64_t resumeAt = sim::calendarNow() + 8;
    sim::setCalendarSeconds(-1);
    size_t linesBefore = lines;
    for (int f = 0; f < 8 * 62; ++f)
        frame();
    EXPECT_EQ(lines, linesBefore) << "no evaluation";
    EXPECT_FALSE(sharedState.frameRateHealthy) << "lapsed 5000 ms after the last verdict";
    EXPECT_LT(sharedState.wildernessDeletionRange, 600);
    sim::findEntity(0x21)->position = at(10);
    sim::findEntity(0x20)->listed = true;
    frame();
    EXPECT_FALSE(sim::findEntity(0x21)->held) << "no new hold without the verdict";
    EXPECT_FALSE(sim::findEntity(0x20)->held) << "releases go on";

    int passesSinceLastLine = sim::frameCount() + 1 - lastLineFrame; // the governor passes once a frame
    sim::setCalendarSeconds(resumeAt);
    frame();
    ASSERT_EQ(lines, linesBefore + 1);
    EXPECT_EQ(sim::outputLines().back(), "FPS: " + std::to_string(passesSinceLastLine) + "\n");
    EXPECT_TRUE(sharedState.frameRateHealthy);
    frame();
    EXPECT_TRUE(sim::findEntity(0x21)->held);
}

TEST_F(WholePluginFaultTest, LoadingAndTheGuardFlippingEveryFrame) {
    // Trackers run before the governor in every frame, so they act on the readiness it judged in the
    // frame before. Whatever flips, a tracker enumerates only in a frame that begins with the world
    // ready, and holds or releases nothing in a frame whose guard query answers nonzero.
    //
    // A pause (guard and readiness nonzero) and a loading pass each sleep 10000 ms and a frame: 626
    // frames at 16 ms, an even number, so the sleeper wakes to the same flip it fell asleep on and
    // sleeps again; at 20 ms it is 501 frames, so it wakes to the other one and makes one pass.
    struct Flipping {
        const char* name;
        int32_t frameMs;
        bool guardFlips;
        int32_t readiness;
        bool loadingFlips;
        bool enumerates, holdsAndReleases;
    };
    const Flipping cases[] = {
        // Guard-free frames follow a guarded one, which the governor judged not ready.
        {.name = "guard every other frame, readiness zero",
         .frameMs = 16,
         .guardFlips = true,
         .readiness = 0,
         .loadingFlips = false,
         .enumerates = true,
         .holdsAndReleases = false},
        {.name = "guard every other frame, readiness nonzero, 16 ms",
         .frameMs = 16,
         .guardFlips = true,
         .readiness = 1,
         .loadingFlips = false,
         .enumerates = false,
         .holdsAndReleases = false},
        {.name = "guard every other frame, readiness nonzero, 20 ms",
         .frameMs = 20,
         .guardFlips = true,
         .readiness = 1,
         .loadingFlips = false,
         .enumerates = true,
         .holdsAndReleases = true},
        {.name = "loading every other frame, 16 ms",
         .frameMs = 16,
         .guardFlips = false,
         .readiness = 0,
         .loadingFlips = true,
         .enumerates = false,
         .holdsAndReleases = false},
        {.name = "loading every other frame, 20 ms",
         .frameMs = 20,
         .guardFlips = false,
         .readiness = 0,
         .loadingFlips = true,
         .enumerates = true,
         .holdsAndReleases = true},
        // The governor judges readiness only outside loading, which is always a guarded frame here.
        {.name = "both, out of step, 20 ms",
         .frameMs = 20,
         .guardFlips = true,
         .readiness = 0,
         .loadingFlips = true,
         .enumerates = false,
         .holdsAndReleases = false},
    };
    for (const Flipping& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        sim::setFrameMilliseconds(c.frameMs);
        sim::setCalendarFramesPerSecond(1000 / c.frameMs);
        sim::world().readiness = c.readiness;
        spreadEntities();
        for (sim::Entity& entity : sim::world().entities)
            entity.held = entity.position.x > 600; // far: to release
        DllMain(module, DLL_PROCESS_ATTACH, nullptr);
        // Every entity comes near the player in turn, and goes far again.
        int enumerations = 0, holdsAndReleases = 0;
        for (int f = 0; f < 4000; ++f) {
            bool readyBefore = sharedState.worldReady;
            sim::world().guard = c.guardFlips ? f % 2 : 0;
            sim::world().loading = c.loadingFlips ? (f + 1) % 2 : 0;
            sim::world().playerPosition = at(500 + 600 * sinf(static_cast<float>(f) / 150));
            sim::runFrame();
            for (const sim::Event& event : sim::record()) {
                bool byTracker = event.script >= 0 && event.script < 5;
                bool holdOrRelease = event.hash == native::holdCall || event.hash == native::objectRelease ||
                                     event.hash == native::pedRelease || event.hash == native::vehicleRelease;
                if (byTracker && event.kind == sim::EventKind::Enumerate) {
                    ++enumerations;
                    EXPECT_TRUE(readyBefore) << "enumerated in frame " << f << " with the world not ready";
                }
                if (byTracker && holdOrRelease) {
                    ++holdsAndReleases;
                    EXPECT_EQ(sim::world().guard, 0)
                        << "held or released in frame " << f << " under the guard";
                }
            }
            sim::clearRecord();
        }
        EXPECT_EQ(enumerations > 0, c.enumerates) << enumerations;
        EXPECT_EQ(holdsAndReleases > 0, c.holdsAndReleases) << holdsAndReleases;
    }
}

// ---- natives writing through the addresses they get ----

TEST_F(HostFaultTest, ReleasesThatWriteJunkIntoTheSlotDisturbNoOtherSlot) {
    // Two held entities far away; the first one's release writes junk into its slot. Both are
    // released, once each. The sweep does not read the slot again; the vehicle tracker's closing
    // steps and the horse tracker's player's-horse step do, and find the junk, which names nothing
    // they act on. The next pass lists the world afresh.
    constexpr EntityHandle first = 0x40, second = 0x41;
    const TrackerCase* trackers[] = {&weapons, &corpses, &objects, &vehicles, &horses};
    for (const TrackerCase* tracker : trackers) {
        for (int32_t junk : {0, -1, INT32_MIN, INT32_MAX, second}) {
            SCOPED_TRACE(testing::Message() << tracker->name << ", junk " << junk);
            startFresh();
            sim::world().releaseRewritesSlot = true;
            addEligible(*tracker, first, at(900));
            addEligible(*tracker, second, at(900));
            sim::Entity& a = *sim::findEntity(first);
            sim::Entity& b = *sim::findEntity(second);
            a.held = b.held = true;
            a.releaseWrites = junk;
            b.releaseWrites = second; // leaves its slot as it was
            std::vector<sim::Event> events = onePass(tracker->run);
            EXPECT_EQ(countOf(events, tracker->release), 2);
            EXPECT_FALSE(sim::findEntity(first)->held);
            EXPECT_FALSE(sim::findEntity(second)->held);
            if (tracker == &vehicles) {
                std::vector<int32_t> guarded; // the index block's guard, asked of the slot as it is now
                for (const sim::Event& event : events)
                    if (event.hash == native::vehicleIndexGuard)
                        guarded.push_back(static_cast<int32_t>(event.arguments[0]));
                EXPECT_EQ(guarded, (std::vector<int32_t>{junk, second}));
            }
            sim::clearRecord();
            sim::runFrame();
            EXPECT_EQ(countOf(eventsOf(0), tracker->release), 0) << "nothing left to release";
            EXPECT_EQ(countOf(eventsOf(0), native::heldQuery), 2) << "both listed afresh";
        }
    }
}

TEST_F(HostFaultTest, AnyNonzeroSecondValueOfTheVehicleQueryCountsAndTheFirstIsNeverRead) {
    // A near vehicle in the wilderness whose driver is no corpse and whose index guard is set:
    // held exactly when the vehicle query wrote zero as its second value, whatever the first.
    struct Written {
        int32_t first, second;
    };
    const Written cases[] = {
        {.first = INT32_MIN, .second = 0}, {.first = INT32_MAX, .second = 0},
        {.first = 0, .second = 1},         {.first = 0, .second = -1},
        {.first = 0, .second = INT32_MIN}, {.first = INT32_MAX, .second = INT32_MAX},
    };
    for (Written w : cases) {
        SCOPED_TRACE(testing::Message() << "first " << w.first << ", second " << w.second);
        startFresh();
        vehicleTrackerState.vehicleQuerySecond =
            w.second == 0 ? 1 : 0; // the opposite of what the query writes
        sim::addThing(sim::ThingKind::Wagon, 0x40, at(10)).indexGuard = true;
        // On purpose past what the world writes: any value, for every vehicle.
        sim::answer(native::vehicleQuery, [w](const sim::NativeArguments& a) {
            *a.pointerAt<int32_t>(1) = w.first;
            *a.pointerAt<int32_t>(2) = w.second;
            return sim::Answer{};
        });
        onePass(vehicleTracker);
        EXPECT_EQ(sim::findEntity(0x40)->held, w.second == 0);
        EXPECT_EQ(vehicleTrackerState.vehicleQueryFirst, w.first);
    }
}

TEST_F(HostFaultTest, WhateverThePlayersHorseNativeWritesOnlyTheHorseItNamesIsTreatedAsThePlayers) {
    // Two horses near (eligible) and one held far away. The handle in playerHorseHandle when a ped is
    // decided is the player's horse for that ped: never held, and released when held and passing the
    // model test, at any distance. A value that names no listed ped changes nothing.
    constexpr EntityHandle nearFirst = 0x60, nearSecond = 0x61, farHeld = 0x62;
    struct Case {
        const char* name;
        std::function<void(int32_t* handle, int call)> write; // what the native leaves, per listed ped
        int32_t before;                                       // playerHorseHandle before the pass
        bool nearFirstHeld, nearSecondHeld;
    };
    const Case cases[] = {
        {.name = "each ped's own handle: none held",
         .write = [](int32_t* h, int call) { *h = nearFirst + call; },
         .before = 0,
         .nearFirstHeld = false,
         .nearSecondHeld = false},
        {.name = "a handle that names nothing",
         .write = [](int32_t* h, int) { *h = INT32_MIN; },
         .before = 0,
         .nearFirstHeld = true,
         .nearSecondHeld = true},
        {.name = "a different junk value each time",
         .write = [](int32_t* h, int call) { *h = call % 2 ? -1 : INT32_MAX; },
         .before = 0,
         .nearFirstHeld = true,
         .nearSecondHeld = true},
        {.name = "nothing: the second horse's handle left from before",
         .write = [](int32_t*, int) {},
         .before = nearSecond,
         .nearFirstHeld = true,
         .nearSecondHeld = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        for (EntityHandle h : {nearFirst, nearSecond, farHeld})
            addEligible(horses, h, at(10));
        sim::findEntity(farHeld)->position = at(900);
        sim::findEntity(farHeld)->held = true;
        horseTrackerState.playerHorseHandle = c.before;
        int call = 0;
        sim::answer(native::playerHorseQuery, [&](const sim::NativeArguments& a) {
            c.write(a.pointerAt<int32_t>(1), call++);
            return sim::Answer{};
        });
        onePass(horseTracker);
        EXPECT_EQ(sim::findEntity(nearFirst)->held, c.nearFirstHeld);
        EXPECT_EQ(sim::findEntity(nearSecond)->held, c.nearSecondHeld);
        EXPECT_FALSE(sim::findEntity(farHeld)->held);
    }

    // The player's-horse release may rewrite playerHorseHandle itself: here with a listed horse's
    // handle, which is then that horse's player's horse, as the native writes nothing more.
    startFresh();
    sim::world().releaseRewritesSlot = true;
    sim::Entity& playersHorse = sim::addThing(sim::ThingKind::Horse, 0x70, at(900));
    playersHorse.pedKind = 0; // fails the ped filter
    playersHorse.held = true;
    playersHorse.releaseWrites = nearSecond;
    for (EntityHandle h : {nearFirst, nearSecond})
        addEligible(horses, h, at(10));
    horseTrackerState.playerHorseHandle = 0x70;
    std::vector<sim::Event> events = onePass(horseTracker);
    EXPECT_EQ(countOf(events, native::pedRelease), 1);
    EXPECT_FALSE(sim::findEntity(0x70)->held);
    EXPECT_EQ(horseTrackerState.playerHorseHandle, nearSecond);
    EXPECT_TRUE(sim::findEntity(nearFirst)->held);
    EXPECT_FALSE(sim::findEntity(nearSecond)->held);
}

} // namespace
