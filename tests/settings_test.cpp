// Settings as the module loads them from its settings file.
#include "support.h"

using namespace test;

namespace {

// Loads ini texts through loadSettingsFrom and checks the resulting fields of sharedState. The
// tests cover the defaults, a text that sets every key, how flag values are interpreted, and keys
// placed under the wrong section. Each test loads before it checks, since the load is what fills
// the state.
struct SettingsTest : HostTest {};

TEST_F(SettingsTest, WithoutAFileEveryDefaultHolds) {
    loadSettingsFrom("");
    EXPECT_TRUE(sharedState.trackObjects && sharedState.trackWeapons && sharedState.trackCorpses &&
                sharedState.trackVehicles && sharedState.trackLivingHorses);
    EXPECT_EQ(sharedState.addRange, 60);
    EXPECT_EQ(sharedState.horseAddRange, 30);
    EXPECT_EQ(sharedState.townDeletionRange, 300);
    EXPECT_EQ(sharedState.wildernessDeletionRange, 600);
    // With no keys given, each ceiling equals its deletion range.
    EXPECT_EQ(sharedState.townDeletionCeiling, 300);
    EXPECT_EQ(sharedState.wildernessDeletionCeiling, 600);
    EXPECT_TRUE(sharedState.governorEnabled);
    EXPECT_EQ(sharedState.lowestAcceptableFps, 30);
    EXPECT_EQ(sharedState.frameCounter, 0);
    EXPECT_FALSE(sharedState.frameRateHealthy);
    EXPECT_FALSE(sharedState.worldReady);
}

TEST_F(SettingsTest, EveryKeyIsReadAndTheRangesAreTheirCeilings) {
    // Set before the load, because secondStamp is expected to hold this clock value afterwards.
    sim::setCalendarSeconds(123456);
    // Each value differs from its default, so a key that was not read shows up as a mismatch.
    loadSettingsFrom("[TARROW]\nTrack_Vehicles=0\nTrack_Weapons=0\nTrack_Corpses=0\nTrack_Objects=0\n"
                     "Track_Living_Horses=0\n[RANGE]\nAdd_To_Tracking_Range=11\n"
                     "Add_To_Tracking_Range_Living_Horses=12\nDeletion_Range_In_Town=450\n"
                     "Deletion_Range_Wilderness=-20\n[PERFORMANCE]\nShould_Use_Lowest_Acceptable_FPS=0\n"
                     "Lowest_Acceptable_FPS=45\n");
    EXPECT_FALSE(sharedState.trackObjects || sharedState.trackWeapons || sharedState.trackCorpses ||
                 sharedState.trackVehicles || sharedState.trackLivingHorses);
    EXPECT_EQ(sharedState.addRange, 11);
    EXPECT_EQ(sharedState.horseAddRange, 12);
    EXPECT_EQ(sharedState.townDeletionRange, 450);
    EXPECT_EQ(sharedState.townDeletionCeiling, 450);
    // A negative range is kept as read, and its ceiling follows it instead of being clamped to
    // zero.
    EXPECT_EQ(sharedState.wildernessDeletionRange, -20);
    EXPECT_EQ(sharedState.wildernessDeletionCeiling, -20);
    EXPECT_FALSE(sharedState.governorEnabled);
    EXPECT_EQ(sharedState.lowestAcceptableFps, 45);
    EXPECT_EQ(sharedState.secondStamp, 123456);
}

TEST_F(SettingsTest, AnyNonzeroValueSwitchesACategoryOn) {
    // Both flags default to on, so "abc" giving off shows that unparsable text counts as 0 and not
    // as a missing key. "0x10" giving on shows that reading does not stop at the leading 0.
    const struct {
        const char* value;
        bool on;
    } cases[] = {
        {.value = "0", .on = false}, {.value = "1", .on = true},    {.value = "2", .on = true},
        {.value = "-1", .on = true}, {.value = "0x10", .on = true}, {.value = "abc", .on = false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.value);
        loadSettingsFrom(std::string("[TARROW]\nTrack_Corpses=") + c.value +
                         "\n[PERFORMANCE]\n"
                         "Should_Use_Lowest_Acceptable_FPS=" +
                         c.value + "\n");
        EXPECT_EQ(sharedState.trackCorpses, c.on);
        EXPECT_EQ(sharedState.governorEnabled, c.on);
        // This key is absent from the text, so it must keep its default whatever the other flags
        // are set to.
        EXPECT_TRUE(sharedState.trackWeapons);
    }
}

TEST_F(SettingsTest, KeysUnderTheWrongSectionKeepTheirDefaults) {
    // The values 99, 999 and 0 all differ from the defaults, so a lookup that ignored sections
    // would be noticed.
    loadSettingsFrom(
        "[TARROW]\nAdd_To_Tracking_Range=99\nDeletion_Range_In_Town=999\n[RANGE]\nTrack_Weapons=0\n");
    EXPECT_EQ(sharedState.addRange, 60);
    EXPECT_EQ(sharedState.townDeletionRange, 300);
    EXPECT_TRUE(sharedState.trackWeapons);
}

} // namespace
