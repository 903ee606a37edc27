// The module entry: what it registers, in what order, and what it withdraws.
#include "core/entry.h"
#include "core/roster.h"
#include "support.h"

using namespace test;

namespace {

// Just a recognisable value: the tests pass it to DllMain and compare it with what was registered.
ModuleHandle const module = reinterpret_cast<ModuleHandle>(0x180000000ull);

struct EntryTest : HostTest {};

TEST_F(EntryTest, AttachRegistersTheRosterInOrderWhateverTheFlags) {
    // Two rounds, the second with all five category flags at 0: the flags decide how long a
    // tracker runs, not whether it is registered.
    for (const char* ini :
         {"", "[TARROW]\nTrack_Vehicles=0\nTrack_Weapons=0\nTrack_Corpses=0\nTrack_Objects=0\n"
              "Track_Living_Horses=0\n"}) {
        SCOPED_TRACE(ini);
        startFresh(ini);
        EXPECT_EQ(DllMain(module, DLL_PROCESS_ATTACH, nullptr), TRUE);
        const ScriptFunction roster[] = {objectTracker,  corpseTracker, weaponTracker,
                                         vehicleTracker, horseTracker,  governorThread};
        // An assertion rather than an expectation, since the loop below indexes six scripts.
        ASSERT_EQ(sim::scripts().size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(sim::scripts()[i].function, roster[i]) << i;
            EXPECT_EQ(sim::scripts()[i].module, module) << i;
            EXPECT_EQ(sim::scripts()[i].main, i == 0) << "only the object tracker is the main script";
        }
        EXPECT_EQ(sim::record().front().kind, sim::EventKind::Register);
        // Six events for six scripts: attaching leaves nothing else in the record.
        EXPECT_EQ(sim::record().size(), 6u);
    }
}

TEST_F(EntryTest, WithEveryCategoryOffOnlyTheGovernorKeepsRunning) {
    startFresh("[TARROW]\nTrack_Vehicles=0\nTrack_Weapons=0\nTrack_Corpses=0\nTrack_Objects=0\n"
               "Track_Living_Horses=0\n");
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    sim::runFrames(3);
    // Scripts 0 to 4 are the trackers, whose runTracker returns at once on a cleared flag; script
    // 5 is the governor.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(sim::scripts()[i].finished) << i;
    EXPECT_FALSE(sim::scripts()[5].finished);
}

TEST_F(EntryTest, ThreadNotificationsDoNothingAndDetachUnregistersOnce) {
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    sim::runFrames(2); // scripts running, the governor and trackers mid-wait
    // Emptied so that the checks below see only what the notifications cause.
    sim::clearRecord();
    EXPECT_EQ(DllMain(module, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(DllMain(module, DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_TRUE(sim::record().empty());
    EXPECT_EQ(DllMain(module, DLL_PROCESS_DETACH, nullptr), TRUE);
    // One withdrawal by module covers all six scripts; there is no event per script.
    ASSERT_EQ(sim::record().size(), 1u);
    EXPECT_EQ(sim::record()[0].kind, sim::EventKind::Unregister);
    // A script that had already returned counts as well as one withdrawn while waiting.
    for (const sim::Script& script : sim::scripts())
        EXPECT_TRUE(script.withdrawn || script.finished);
    // Drops the unregister event, so anything recorded in the next two frames would come from a
    // script still running.
    sim::clearRecord();
    sim::runFrames(2);
    EXPECT_TRUE(sim::record().empty()) << "nothing runs after unload";
}

} // namespace
