#pragma once
#include "host/native_call.h"

// The player's horse as the game last wrote it, once per listed ped; zero at load. A release of the
// player's horse may rewrite it. Touched by the living-horse tracker's thread only.
extern EntityHandle playerHorseHandle;
