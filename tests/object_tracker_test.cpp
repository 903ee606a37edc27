// The object tracker: its filters and model exclusion, the landmark and zone rules of its release
// branch, and the landmark test against its literal reading (the model and every name's hash asked
// anew for each comparison).
#include <math.h>
#include <stdio.h>

#include <random>

#include "core/roster.h"
#include "sim/things.h"
#include "trackers/landmark_models.h"
#include "support.h"

using namespace test;
using sim::Pool;

namespace {

constexpr EntityHandle player = -5; // negative: the one query that sign-extends it shows
constexpr EntityHandle object = 0x40;
constexpr EntityHandle excludedEntity = 0x77; // what the excluded-model query answers
constexpr uint32_t excludedModel = 0xE7C1DE00;
constexpr uint32_t plainModel = 0x0B0E0B0E; // no landmark
constexpr Vector3 origin{0, 0, 0};
// Stated here, not read from landmark_models.h: a wrong value there must not move the expectation.
const float landmarkRange = 1200;
// nextafterf gives the very next float above 1200, about 1200.00012; its second argument only sets
// the direction. Together with a case exactly at 1200 this pins the comparison: the range itself
// still counts as near, the next float does not.
const float justBeyondLandmarks = nextafterf(landmarkRange, 2 * landmarkRange);

// A whole pass around the objects' steps.
std::vector<Step> pass(const std::vector<Step>& objectSteps) {
    // The excluded-model entity is asked for once per pass, after the enumeration and before the
    // first object, while its model is asked per object in modelExclusion(). With no object steps
    // the pass still has these four steps and the closing wait.
    return join({{call(native::playerCharacterQuery), guard(), enumerate(Pool::Object),
                  call(native::excludedModelEntityQuery, {signExtendedArg(player)})},
                 objectSteps,
                 {waited(0)}});
}

// The skip group: all three asked, whatever they answer.
std::vector<Step> skipGroup(EntityHandle h) {
    // The player's position leads the group because it is asked anew for each object, even one
    // that the filters then skip.
    return {positionOf(player), call(native::objectFilterFirst, {arg(h)}), exclusionOf(h),
            call(native::objectFilterSecond, {arg(h)})};
}

// The let-through group, up to the one that ends it.
std::vector<Step> letThroughGroup(EntityHandle h, int asked) {
    // The order here is the order of asking. A nonzero answer from one of the first three ends the
    // group and lets the object through; a nonzero answer from the fourth skips it. The parameter
    // asked counts the queries made, so it must not exceed the four entries.
    const uint64_t group[] = {native::objectPassFirst, native::objectPassSecond, native::objectPassThird,
                              native::objectSkipLast};
    std::vector<Step> steps;
    steps.reserve(asked);
    for (int i = 0; i < asked; ++i)
        steps.push_back(call(group[i], {arg(h)}));
    return steps;
}

// The object's own model comes first, then that of the excluded entity, which is asked again for
// each object. These two queries are the ones the call-count test at the end expects in a pass
// over one object.
std::vector<Step> modelExclusion(EntityHandle h) {
    return {call(native::modelQuery, {arg(h)}), call(native::modelQuery, {arg(excludedEntity)})};
}

// Everything up to and including the held query, for an object that passes the filters.
std::vector<Step> upToHeld(EntityHandle h) {
    // The object's own position is not asked until the filters and the model exclusion have let it
    // through, so steps for a skipped object must end before this position query.
    return join({skipGroup(h), letThroughGroup(h, 4), modelExclusion(h), {positionOf(h), heldOf(h)}});
}

// The first landmark test of a cold set asks every name's hash, in the listed order.
std::vector<Step> warmUp() {
    // These steps belong in an expectation only where a pass reaches the landmark test with a cold
    // set. An object that is skipped, or picked up within the add range, never gets that far and
    // must not list them.
    std::vector<Step> steps;
    for (const char* name : landmarkModelNames)
        steps.push_back(call(native::nameHash, {arg(name)}));
    return steps;
}

// A release asks the exclusion a second time, after the guard; the first time was in the skip
// group. Both queries appear in the steps of a released object.
std::vector<Step> released(EntityHandle h, int slot = 0) {
    return {guard(), exclusionOf(h), releaseOf(native::objectRelease, slot)};
}

// The landmark test as first written, for this object.
bool literalIsLandmark(EntityHandle h) {
    // Both lambdas go through real native calls, so this reading leaves events in the record like
    // the tracker's own. Clear the record or switch recording off around it, or its calls mix with
    // those being measured.
    return sim::literalLandmarkReading([h] { return callInt(native::modelQuery, h); },
                                       [](const char* name) { return callInt(native::nameHash, name); });
}

int nativeEvents() {
    int count = 0;
    for (const sim::Event& event : sim::record())
        count += event.kind == sim::EventKind::Native;
    return count;
}

// Tests that call startFresh() in a loop then add just their object and perhaps a town, so they
// count on this arrangement being in place again, and on a cold set for each case that expects
// warmUp().
struct ObjectTrackerTest : HostTest {
    // A ready world with the player at the origin (and the landmark set cold, as after any reset).
    void arrange() override {
        readyToTrack();
        sim::world().playerCharacter = player;
        // It stands 3 units from the player but is a Person, so the object pass does not list it
        // and no expectation holds steps for it. It is there so that the query for its model has
        // an answer.
        sim::addThing(sim::ThingKind::Person, excludedEntity, {3, 0, 0}).model = excludedModel;
        sim::answer(native::excludedModelEntityQuery, sim::intAnswer(excludedEntity));
    }
    static void addObject(EntityHandle h, float x, uint32_t model, bool held) {
        sim::Entity& entity = sim::addThing(sim::ThingKind::LooseObject, h, at(x));
        entity.model = model;
        entity.held = held;
    }
    static std::vector<sim::Event> onePass() { return test::onePass(objectTracker); }
};

// ---- filters and the model exclusion ----

TEST_F(ObjectTrackerTest, EachOfTheSkipGroupAloneSkipsAtAnyDistanceAfterAllThreeAreAsked) {
    // As a 64-bit argument, -0x40 is 0x00000000FFFFFFC0 when zero-extended and 0xFFFFFFFFFFFFFFC0
    // when sign-extended. A positive handle would look the same both ways and hide a mix-up.
    constexpr EntityHandle negative = -0x40; // zero-extended to the filters, sign-extended to the exclusion
    enum Filter { First, Exclusion, Second };
    struct Placement {
        float x;
        bool held;
    };
    // Each placement would change if the object were not skipped: at 10 and not held it would be
    // picked up, at 5000 and held it would be released. An unchanged held state therefore proves
    // the skip.
    const Placement placements[] = {{.x = 10, .held = false}, {.x = 5000, .held = true}};
    for (Filter filter : {First, Exclusion, Second}) {
        for (Placement placement : placements) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " at " << placement.x);
            startFresh();
            addObject(negative, placement.x, plainModel, placement.held);
            sim::Entity& entity = *sim::findEntity(negative);
            if (filter == First) entity.filterFirst = 1;
            // The low 32 bits are zero here, so this case passes only if the exclusion's answer is
            // read as a full 64-bit value. The two filters beside it are read as 32 bits, which
            // the next test shows.
            if (filter == Exclusion) entity.excluded = 0x100000000ull; // high half only
            // A negative answer must skip as well: the rule is nonzero, not greater than zero.
            if (filter == Second) entity.filterSecond = -1;
            expectSteps(onePass(), pass(skipGroup(negative)));
            EXPECT_EQ(sim::findEntity(negative)->held, placement.held);
        }
    }
}

TEST_F(ObjectTrackerTest, SkipGroupFiltersAreReadAsThirtyTwoBits) {
    addObject(object, 10, plainModel, false);
    // Answers past what the world's fields hold, on purpose: only the high halves set.
    sim::answerFor(native::objectFilterFirst, object, sim::word64Answer(0x100000000ull));
    // Read as 32 bits, both answers are 0, so neither filter skips and the object at 10, within
    // the add range of 60, ends up held. A 64-bit read would see nonzero values and leave it
    // alone.
    sim::answerFor(native::objectFilterSecond, object, sim::word64Answer(0xFFFFFFFF00000000ull));
    onePass();
    EXPECT_TRUE(sim::findEntity(object)->held);
}

TEST_F(ObjectTrackerTest, LetThroughGroupStopsAtTheFirstNonzeroAndOnlyTheLastSkips) {
    struct Case {
        int32_t answers[4];
        int asked;
        bool skipped;
    };
    // In the last three cases the fourth answer is 1 yet has no effect, because an earlier nonzero
    // answer ends the group first. With {0, 1, 0, 1} the second query ends it, so two are asked
    // and the object is let through. The -1 shows that a negative answer counts as nonzero.
    const Case cases[] = {
        {.answers = {0, 0, 0, 0}, .asked = 4, .skipped = false},
        {.answers = {0, 0, 0, 1}, .asked = 4, .skipped = true},
        {.answers = {1, 0, 0, 1}, .asked = 1, .skipped = false},
        {.answers = {0, 1, 0, 1}, .asked = 2, .skipped = false},
        {.answers = {0, 0, -1, 1}, .asked = 3, .skipped = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answers[0] << c.answers[1] << c.answers[2] << c.answers[3]);
        startFresh();
        addObject(object, 10, plainModel, false);
        sim::Entity& entity = *sim::findEntity(object);
        entity.passFirst = c.answers[0];
        entity.passSecond = c.answers[1];
        entity.passThird = c.answers[2];
        entity.skipLast = c.answers[3];
        std::vector<Step> steps = join({skipGroup(object), letThroughGroup(object, c.asked)});
        // A skipped object has no steps after its group. One let through goes on to the model
        // exclusion and the held query, and at distance 10 it is held at once, so no landmark
        // warm-up appears.
        if (!c.skipped) {
            steps = join(
                {steps,
                 modelExclusion(object),
                 {positionOf(object), heldOf(object), distance(origin, at(10)), guard(), holdOf(object)}});
        }
        expectSteps(onePass(), pass(steps));
        EXPECT_EQ(sim::findEntity(object)->held, !c.skipped);
    }
}

// Held at 5000, both objects lie beyond each default range and would be released if the exclusion
// came later or failed. The steps stop before the held query, so the exclusion must be decided
// without knowing whether the object is held.
TEST_F(ObjectTrackerTest, TheExcludedEntitysModelSkipsEvenHeldAndFarAskedAnewForEveryObject) {
    addObject(object, 5000, excludedModel, true);
    addObject(object + 1, 5000, excludedModel, true);
    expectSteps(onePass(), pass(join({skipGroup(object), letThroughGroup(object, 4), modelExclusion(object),
                                      skipGroup(object + 1), letThroughGroup(object + 1, 4),
                                      modelExclusion(object + 1)})));
    EXPECT_TRUE(sim::findEntity(object)->held);
    EXPECT_TRUE(sim::findEntity(object + 1)->held);
}

TEST_F(ObjectTrackerTest, EachObjectIsMeasuredFromThePlayersPositionAskedForIt) {
    int asked = 0;
    // The answer moves 100 units with each query, to 100 and then 200, so the test also relies on
    // one player position query per object and on the objects coming in order. The second object
    // is then exactly 60 away, which the add range still includes.
    sim::answerFor(native::positionQuery, player, [&](const sim::NativeArguments&) {
        return sim::vectorAnswer(at(100.0f * static_cast<float>(++asked)));
    });
    addObject(object, 110, plainModel, false);
    addObject(object + 1, 260, plainModel, false);
    onePass();
    EXPECT_TRUE(sim::findEntity(object)->held) << "10 from the first position";
    EXPECT_TRUE(sim::findEntity(object + 1)->held) << "60 from the second position, 160 from the first";
}

// ---- the release branch: landmark rule and zone rule (defaults: add 60, town 300, wilderness 600) ----

TEST_F(ObjectTrackerTest, LandmarksAreMeasuredAgainstTheirDistanceAndEverythingElseAgainstItsZone) {
    const uint32_t sign = sim::modelNameHash("p_sign01x");
    const char* wide = "[RANGE]\nDeletion_Range_In_Town=2000\nDeletion_Range_Wilderness=2000\n"; // beyond it
    struct Case {
        const char* name;
        uint32_t model;
        float x;
        bool held;
        bool inTown = false;
        const char* ini = "";
        bool heldAfter;
        std::vector<Step> afterHeld; // the object's calls after its held query
    };
    const std::vector<Step> beyondLandmarks = {distance(origin, at(justBeyondLandmarks))};
    // The expected steps follow three paths. A held landmark is measured with no town test.
    // Another held object gets the landmark test, then the town test at its own position, then its
    // distance. An object not held is measured first: within 60 it is held without a landmark
    // test, and at 5000 it gets that test and the guard but no release.
    const Case cases[] = {
        {.name = "landmark held exactly at its distance: kept",
         .model = sign,
         .x = landmarkRange,
         .held = true,
         .heldAfter = true,
         .afterHeld = join({warmUp(), {distance(origin, at(landmarkRange))}})},
        {.name = "landmark held just beyond its distance: released",
         .model = sign,
         .x = justBeyondLandmarks,
         .held = true,
         .heldAfter = false,
         .afterHeld = join({warmUp(), beyondLandmarks, released(object)})},
        {.name = "landmark held half a unit beyond its distance, in a town whose range is wider: released",
         .model = sign,
         .x = 1200.5f,
         .held = true,
         .inTown = true,
         .ini = wide,
         .heldAfter = false,
         .afterHeld = join({warmUp(), {distance(origin, at(1200.5f))}, released(object)})},
        {.name = "landmark just beyond its distance where the wilderness range is wider: released",
         .model = sign,
         .x = justBeyondLandmarks,
         .held = true,
         .ini = wide,
         .heldAfter = false,
         .afterHeld = join({warmUp(), beyondLandmarks, released(object)})},
        {.name = "landmark just beyond its distance in a town whose range is wider: released",
         .model = sign,
         .x = justBeyondLandmarks,
         .held = true,
         .inTown = true,
         .ini = wide,
         .heldAfter = false,
         .afterHeld = join({warmUp(), beyondLandmarks, released(object)})},
        {.name = "numeric landmark just beyond its distance: released",
         .model = landmarkNumericHashes[landmarkNumericCount - 1],
         .x = justBeyondLandmarks,
         .held = true,
         .heldAfter = false,
         .afterHeld = join({warmUp(), beyondLandmarks, released(object)})},
        {.name = "landmark beyond the wilderness range within its distance: kept",
         .model = sign,
         .x = landmarkRange - 1,
         .held = true,
         .heldAfter = true,
         .afterHeld = join({warmUp(), {distance(origin, at(landmarkRange - 1))}})},
        {.name = "landmark in a town beyond the town range: kept",
         .model = sign,
         .x = 500,
         .held = true,
         .inTown = true,
         .heldAfter = true,
         .afterHeld = join({warmUp(), {distance(origin, at(500))}})},
        {.name = "landmark not held exactly at the add range: held like any object",
         .model = sign,
         .x = 60,
         .held = false,
         .heldAfter = true,
         .afterHeld = {distance(origin, at(60)), guard(), holdOf(object)}},
        {.name = "landmark not held beyond its distance: left alone",
         .model = sign,
         .x = 5000,
         .held = false,
         .heldAfter = false,
         .afterHeld = join({{distance(origin, at(5000))}, warmUp(), {guard()}})},
        {.name =
             "object held beyond the wilderness range within the landmarks' distance: released by the zone",
         .model = plainModel,
         .x = 700,
         .held = true,
         .heldAfter = false,
         .afterHeld = join({warmUp(), {townTestAt(at(700)), distance(origin, at(700))}, released(object)})},
        {.name = "object held in a town beyond the town range: released",
         .model = plainModel,
         .x = 350,
         .held = true,
         .inTown = true,
         .heldAfter = false,
         .afterHeld = join({warmUp(), {townTestAt(at(350)), distance(origin, at(350))}, released(object)})},
        {.name = "object held beyond the landmarks' distance within a wider wilderness range: kept",
         .model = plainModel,
         .x = 1500,
         .held = true,
         .ini = wide,
         .heldAfter = true,
         .afterHeld = join({warmUp(), {townTestAt(at(1500)), distance(origin, at(1500))}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh(c.ini);
        addObject(object, c.x, c.model, c.held);
        // The town goes where the object is, since the zone is decided by the object's position
        // and not the player's. It must be added after startFresh(), which sets the world up anew.
        if (c.inTown) sim::world().towns.push_back({c.x, 0, 5});
        expectSteps(onePass(), pass(join({upToHeld(object), c.afterHeld})));
        EXPECT_EQ(sim::findEntity(object)->held, c.heldAfter);
    }
}

// ---- passes without objects ----

TEST_F(ObjectTrackerTest, WorldNotReadyAsksOnlyForThePlayersCharacter) {
    // The object at 10 would be picked up in a ready world. Here the pass ends after the first
    // query, with no guard and no enumeration, but it still waits, so the script keeps giving up
    // its turn.
    sharedState.worldReady = false;
    addObject(object, 10, plainModel, false);
    expectSteps(onePass(), {call(native::playerCharacterQuery), waited(0)});
}

TEST_F(ObjectTrackerTest, ACountOfZeroOrLessStillAsksForTheExcludedModelEntity) {
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        startFresh();
        addObject(object, 10, plainModel, false);
        // The world does hold an object, but the reported count hides it. A negative count must
        // act like zero and not be taken as a large unsigned number.
        sim::overrideCount(Pool::Object, count);
        // The player's character -5 goes out as 0xFFFFFFFFFFFFFFFB.
        expectSteps(onePass(), pass({}));
        EXPECT_FALSE(sim::findEntity(object)->held);
    }
}

// ---- the landmark test: the set, asked once, decides as the literal reading ----

struct LandmarkModelsTest : HostTest {
    // The literal reading asks the model of an entity, so one must exist to carry each candidate.
    // The tracker is not run in these tests, so the world is not made ready for it.
    void arrange() override { sim::addThing(sim::ThingKind::LooseObject, object, origin); }
    static const std::vector<uint32_t>& members() { return sim::landmarkHashes(); }
};

TEST_F(LandmarkModelsTest, DecidesAsTheLiteralReadingForEveryMemberAndManyNonMembers) {
    std::vector<uint32_t> candidates = members();
    for (uint32_t member : members()) {
        candidates.push_back(member + 1);
        candidates.push_back(member - 1);
        // Every value that differs from a member in one byte alone: some of them share its lookup path.
        for (int shift = 0; shift < 32; shift += 8) {
            for (uint32_t byte = 0; byte < 256; ++byte) {
                // One byte is cleared and replaced: 0x11223344 with shift 8 and byte 0xAB becomes
                // 0x1122AB44. Of the 256 values one gives back the member itself and is dropped,
                // which leaves 1020 variants per member. A variant can still equal another member;
                // the literal reading decides.
                uint32_t variant = (member & ~(0xFFu << shift)) | (byte << shift);
                if (variant != member) candidates.push_back(variant);
            }
        }
    }
    candidates.push_back(0);
    candidates.push_back(0xFFFFFFFF);
    // The fixed seed gives the same 4000 values on each run, so a disagreement can be reproduced.
    std::mt19937 random(20240611);
    for (int i = 0; i < 4000; ++i)
        candidates.push_back(static_cast<uint32_t>(random()));

    sim::setRecording(false); // tens of millions of literal calls
    int landmarks = 0, others = 0, disagreements = 0;
    for (uint32_t model : candidates) {
        // The literal reading gets the model through a native query on the object, whereas
        // isLandmarkModel takes the value itself. Both must see the same candidate, so it is
        // stored before either is asked.
        sim::findEntity(object)->model = model;
        bool literal = literalIsLandmark(object);
        bool ours = isLandmarkModel(model);
        (literal ? landmarks : others) += 1;
        // The counter goes up on each disagreement, but just the first five are printed, so a
        // broken set does not flood the output. The total is checked after the loop.
        if (literal != ours && ++disagreements <= 5)
            ADD_FAILURE() << std::hex << "model 0x" << model << ": literal " << literal << ", ours " << ours;
    }
    sim::setRecording(true);
    EXPECT_EQ(disagreements, 0);
    EXPECT_GE(landmarks, landmarkNumericCount + landmarkNameCount); // every member, at least
    EXPECT_GT(others, 100000);
}

TEST_F(LandmarkModelsTest, WarmUpAsksEachNameOnceAndAWarmTestAsksNothing) {
    // The first question is about a model that is no landmark, which shows that the set is filled
    // whatever the answer turns out to be.
    isLandmarkModel(plainModel);
    // The set is asked from the test itself with no script started, so its calls are looked up
    // under -1; the call-count test, which starts the tracker, uses 0.
    expectSteps(eventsOf(-1), warmUp());
    sim::clearRecord();
    for (uint32_t model : members())
        EXPECT_TRUE(isLandmarkModel(model));
    EXPECT_FALSE(isLandmarkModel(plainModel));
    EXPECT_FALSE(isLandmarkModel(0));
    EXPECT_EQ(nativeEvents(), 0);
}

// ---- native calls per object in the release branch, warm: ours against the literal reading ----

TEST_F(ObjectTrackerTest, ReleaseBranchCallsWarmOursAgainstTheLiteralReading) {
    struct Case {
        const char* name;
        uint32_t model;
    };
    const Case cases[] = {
        {.name = "the first numeric landmark", .model = landmarkNumericHashes[0]},
        {.name = "the first named landmark", .model = sim::modelNameHash(landmarkModelNames[0])},
        {.name = "the last named landmark",
         .model = sim::modelNameHash(landmarkModelNames[landmarkNameCount - 1])},
        {.name = "non-landmark", .model = plainModel},
    };
    printf("native calls per held object in the release branch, warm (landmark test in brackets):\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        addObject(object, 5000, c.model, true);
        sim::startScript(objectTracker);
        sim::runFrame(); // warms the set
        // The warming frame has already released the object, as 5000 is beyond each range. It must
        // be marked held again, or the second frame would measure the path of an object that is
        // not held.
        sim::findEntity(object)->held = true;
        sim::clearRecord();
        sim::runFrame();
        ASSERT_FALSE(sim::findEntity(object)->held) << "the measured pass released it";

        std::vector<sim::Event> events = eventsOf(0);
        // This finds the held query, which splits the pass: calls after it belong to the release
        // branch. If it were missing, the index would equal the number of events and nothing would
        // be counted as ours.
        size_t afterHeld = 0;
        while (afterHeld < events.size() && events[afterHeld].hash != native::heldQuery)
            ++afterHeld;
        int ours = 0, oursLandmark = 0, modelQueries = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            const sim::Event& event = events[i];
            if (event.kind != sim::EventKind::Native) continue;
            bool landmarkCall = event.hash == native::modelQuery || event.hash == native::nameHash;
            // Model queries are counted over the whole pass, before the cut at the held query,
            // because the two from the model exclusion come ahead of it.
            modelQueries += event.hash == native::modelQuery;
            if (i <= afterHeld) continue;
            ++ours;
            oursLandmark += landmarkCall;
        }
        EXPECT_EQ(oursLandmark, 0);
        EXPECT_EQ(modelQueries, 2) << "only the model exclusion asks for models";

        // Clearing first leaves just the literal test's calls in the record. Ours made no landmark
        // calls, as checked above, so adding the two counts gives what the branch would cost with
        // the literal reading.
        sim::clearRecord();
        literalIsLandmark(object);
        int literalLandmark = nativeEvents();
        printf("  %-42s ours %d [0], literal %d [%d]\n", c.name, ours, ours + literalLandmark,
               literalLandmark);
        // The case name is part of the key because recording a property again under the same key
        // replaces its value.
        RecordProperty(std::string("ours ") + c.name, ours);
        RecordProperty(std::string("literal ") + c.name, ours + literalLandmark);
    }
}

} // namespace
