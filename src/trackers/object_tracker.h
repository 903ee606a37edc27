#pragma once
#include <stdint.h>

#include "host/native_call.h"
#include "landmark_models.h"

// The object tracker's state: what one of its hooks leaves for a later one. Touched by the object
// tracker's thread only.
struct ObjectTrackerState {
    EntityHandle excludedModelEntity; // asked once per pass; only its model is used
    uint32_t model;                   // of the object in hand, once the model exclusion asked for it
};
extern ObjectTrackerState objectTrackerState;

// As at load: a fresh state, and the landmark set empty again (it has its own whole reset).
inline void resetObjectTrackerState() {
    objectTrackerState = ObjectTrackerState{};
    forgetLandmarkHashes();
}
