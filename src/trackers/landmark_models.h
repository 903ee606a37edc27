// The landmark models: signs and signposts that stay held out to a fixed distance.
#pragma once
#include <stdint.h>

// A held landmark is released beyond this distance from the player, whatever the zone.
constexpr float landmarkReleaseDistance = 1200.0f;

constexpr int landmarkNumericCount = 3;
constexpr int landmarkNameCount = 123;
extern const uint32_t landmarkNumericHashes[landmarkNumericCount];
extern const char* const landmarkModelNames[landmarkNameCount];

// Whether model is one of the landmarks. The first call asks the game for the hash of every
// name, once; every later call asks nothing. Call it on a script thread only: at load the
// game cannot answer.
bool isLandmarkModel(uint32_t model);

// Forgets the asked hashes, so the next test asks the game again (tests start from a cold set).
void forgetLandmarkHashes();
