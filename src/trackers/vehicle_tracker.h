#pragma once
#include <stdint.h>

// Written by the vehicle query through their addresses, once per listed vehicle; they keep their
// last values from vehicle to vehicle and pass to pass. Touched by the vehicle tracker's thread only.
extern int32_t vehicleQueryFirst; // never read
extern int32_t vehicleQuerySecond;
