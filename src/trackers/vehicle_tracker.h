#pragma once
#include <stdint.h>

// The vehicle tracker's state: zero at load, touched by the vehicle tracker's thread only.
struct VehicleTrackerState {
    // Written by the vehicle query through their addresses, once per listed vehicle; they keep their
    // last values from vehicle to vehicle and pass to pass.
    int32_t vehicleQueryFirst; // never read
    int32_t vehicleQuerySecond;
};
extern VehicleTrackerState vehicleTrackerState;

// As at load.
inline void resetVehicleTrackerState() {
    vehicleTrackerState = VehicleTrackerState{};
}
