// All of the plugin's process-wide state, put back as the module has it right after load.
#pragma once

// Loads the settings from settingsFile (as the static initialiser does from settingsPath) and
// clears what the trackers keep from pass to pass: the landmark hashes, the two values the vehicle
// query writes, and the player's horse. Not called by the module, which loads once; the tests and
// the Linux runner call it before each run.
void resetPluginState(const char* settingsFile);
