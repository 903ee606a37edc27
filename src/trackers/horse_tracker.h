#pragma once
#include "host/native_call.h"

// The living-horse tracker's state: zero at load, touched by the living-horse tracker's thread only.
struct HorseTrackerState {
    // The player's horse as the game last wrote it, once per listed ped. A release of the player's
    // horse may rewrite it.
    EntityHandle playerHorseHandle;
};
extern HorseTrackerState horseTrackerState;

// As at load.
inline void resetHorseTrackerState() {
    horseTrackerState = HorseTrackerState{};
}
