// The plugin's state put back as at load: every tracker's state and the landmark set, after a pass of
// every tracker has written them, are fresh again after the reset that every test starts from.
#include <string.h>

#include <tuple>
#include <type_traits>

#include "core/plugin_state.h"
#include "core/roster.h"
#include "core/shared_state.h"
#include "sim/things.h"
#include "trackers/horse_tracker.h"
#include "trackers/landmark_models.h"
#include "trackers/object_tracker.h"
#include "trackers/vehicle_tracker.h"
#include "support.h"

using namespace test;

namespace {

// The bytes are the value: a state with padding would need a comparison of its own.
template <typename State> bool isFresh(const State& state) {
    static_assert(std::has_unique_object_representations_v<State>, "a state without padding");
    const State fresh{};
    return memcmp(&state, &fresh, sizeof state) == 0;
}

// The landmark set is fresh when the next landmark test asks the game for every name again.
int namesAskedByALandmarkTest() {
    sim::clearRecord();
    isLandmarkModel(0);
    int asked = 0;
    for (const sim::Event& event : sim::record())
        asked += event.kind == sim::EventKind::Native && event.hash == native::nameHash;
    return asked;
}

// The landmark set as at load, field by field: it has padding after built, so its bytes are not its
// value. The binding fails to compile when a field is added.
bool isFresh(const LandmarkSet& set) {
    const auto& [keys, taken, built, filter] = set;
    const LandmarkSet fresh{};
    return memcmp(keys, fresh.keys, sizeof keys) == 0 && memcmp(taken, fresh.taken, sizeof taken) == 0 &&
           built == fresh.built && memcmp(filter, fresh.filter, sizeof filter) == 0;
}

// Every field of the shared state, by value: SharedState has padding, so its bytes are not its value.
// The binding fails to compile when a field is added, so no field escapes the comparison.
auto fieldsOf(const SharedState& state) {
    const auto& [trackObjects, trackWeapons, trackCorpses, trackVehicles, trackLivingHorses, addRange,
                 horseAddRange, townRange, wildernessRange, townCeiling, wildernessCeiling, governorEnabled,
                 lowestAcceptableFps, frameCounter, secondStamp, frameRateHealthy, worldReady] = state;
    return std::make_tuple(trackObjects, trackWeapons, trackCorpses, trackVehicles, trackLivingHorses,
                           addRange, horseAddRange, townRange, wildernessRange, townCeiling,
                           wildernessCeiling, governorEnabled, lowestAcceptableFps, frameCounter, secondStamp,
                           frameRateHealthy, worldReady);
}

// The shared state after a reset from a state whose every byte is junk.
SharedState loadedOverJunk(unsigned char junk) {
    memset(&sharedState, junk, sizeof sharedState);
    resetPluginState(nullptr);
    return sharedState;
}

struct PluginStateTest : HostTest {};

TEST_F(PluginStateTest, AResetLoadsEveryFieldOfTheSharedStateWhateverItHeld) {
    SharedState overOnes = loadedOverJunk(0xA5), overOthers = loadedOverJunk(0x5A);
    EXPECT_TRUE(fieldsOf(overOnes) == fieldsOf(overOthers)) << "a field kept what it held before the load";
    EXPECT_EQ(overOnes.frameCounter, 0);
    EXPECT_FALSE(overOnes.frameRateHealthy);
    EXPECT_FALSE(overOnes.worldReady);
}

TEST_F(PluginStateTest, AResetPutsEveryTrackersStateBackAsAtLoad) {
    // Given a world in which one pass of each tracker writes all of its state:
    readyToTrack();
    sim::addThing(sim::ThingKind::LooseObject, 0x10, at(5000)); // far: its release rule asks the landmark set
    sim::answer(native::excludedModelEntityQuery, sim::intAnswer(0x11));
    sim::Entity& wagon = sim::addThing(sim::ThingKind::Wagon, 0x20, at(5));
    wagon.writesVehicleQuery = true;
    wagon.vehicleQueryValues[0] = 0x21;
    wagon.vehicleQueryValues[1] = 0x22;
    sim::addThing(sim::ThingKind::PlayersHorse, 0x30, at(3));
    sim::addThing(sim::ThingKind::Corpse, 0x40, at(4));
    sim::addThing(sim::ThingKind::Weapon, 0x50, at(6));
    for (ScriptFunction tracker : {objectTracker, corpseTracker, weaponTracker, vehicleTracker, horseTracker})
        sim::startScript(tracker);

    // when every tracker has made one pass,
    sim::runFrame();
    ASSERT_FALSE(isFresh(objectTrackerState));
    ASSERT_FALSE(isFresh(vehicleTrackerState));
    ASSERT_FALSE(isFresh(horseTrackerState));
    ASSERT_FALSE(isFresh(landmarkSet)) << "the pass filled the landmark set";
    ASSERT_EQ(namesAskedByALandmarkTest(), 0) << "the pass built the landmark set";

    // then the reset every test starts from leaves each as at load.
    startFresh();
    EXPECT_TRUE(isFresh(objectTrackerState));
    EXPECT_TRUE(isFresh(vehicleTrackerState));
    EXPECT_TRUE(isFresh(horseTrackerState));
    EXPECT_TRUE(isFresh(landmarkSet));
    EXPECT_EQ(namesAskedByALandmarkTest(), landmarkNameCount);
}

} // namespace
