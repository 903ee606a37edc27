// Living horses, among the listed peds: a ped filter, a hold decision and a release rule of their
// own, and for every listed ped a step that releases the player's horse, which is never kept.
#include "horse_tracker.h"

#include "core/roster.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "sweep.h"

static EntityHandle pedHandles[handleCapacity];

static bool passesModelTest(EntityHandle ped) {
    int32_t model = callInt(native::modelQuery, ped);
    return callInt(native::horseModelTest, model) != 0;
}

static bool isFree(EntityHandle ped) {
    return callInt(native::horseFreeTest, ped, -1) != 0;
}

// Asked for every listed ped, whatever kind it is.
static void askPlayersHorse(const ListedEntity&) {
    int32_t playerId = callInt(native::playerIdQuery);
    callVoid(native::playerHorseQuery, playerId, &horseTrackerState.playerHorseHandle);
}

// Only a horse goes on to the held query.
static bool isHorse(const ListedEntity& ped) {
    return callInt(native::pedKindQuery, ped.handle) == game::horsePedKind;
}

static Branch horseDecision(const Tracker& tracker, ListedEntity& horse) {
    bool inTown = isInTown(horse.position) != 0; // asked whether held or not
    if (!horse.held && !inTown) {
        bool blocked = callInt(native::horseBlockTest, horse.handle) != 0;
        float away = measure(horse.distance);
        if (!blocked && withinRange(away, *tracker.addRange) && passesModelTest(horse.handle) &&
            isFree(horse.handle) && horse.handle != horseTrackerState.playerHorseHandle)
            return Branch::Hold;
    }
    return Branch::Release;
}

static bool beyondHorseReleaseRange(ListedEntity& horse) {
    float away = measure(horse.distance);
    if (beyondRange(away, sharedState.wildernessDeletionRange)) return true; // whatever the zone
    bool modelPasses = passesModelTest(horse.handle);
    bool free = isFree(horse.handle);
    if (!(modelPasses && !free) && isInTown(horse.position) == 0) return false;
    return beyondRange(away, sharedState.townDeletionRange);
}

// The player's horse: released whenever listed, held and passing the model test, with no
// distance, guard or exclusion query; the slot may already hold what a release left there.
static void releasePlayersHorse(const PlayerView&, ListedEntity& ped) {
    EntityHandle& playersHorse = horseTrackerState.playerHorseHandle;
    if (*ped.slotAddress == playersHorse && callInt(native::heldQuery, playersHorse) != 0 &&
        passesModelTest(playersHorse)) {
        callVoid(native::pedRelease, &playersHorse);
        ++trackerCounts[TrackedHorses].releases;
    }
}

// ---- the row, and the state the game writes through its address ----

HorseTrackerState horseTrackerState;

static const Tracker horseRow = {
    .categoryFlag = &sharedState.trackLivingHorses,
    .enumerate = worldGetAllPeds,
    .addRange = &sharedState.horseAddRange,
    .releaseNative = native::pedRelease,
    .handles = pedHandles,
    .counts = &trackerCounts[TrackedHorses],
    .afterPosition = askPlayersHorse,
    .passesFilter = isHorse,
    .decide = horseDecision,
    .afterHold = heldPedOption,
    .beyondReleaseRange = beyondHorseReleaseRange,
    .afterBranches = releasePlayersHorse,
};

void horseTracker() {
    runTracker(horseRow);
}
