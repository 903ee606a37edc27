// All of the plugin's process-wide state, put back as the module has it right after load.
#pragma once

// Loads the settings from settingsFile (as the shipped module's static initialiser does from
// settingsPath) and puts every tracker's state back as at load, each whole, by its own reset. Not
// in the shipped module, which loads once; the tests and the Linux runner call it before each run.
void resetPluginState(const char* settingsFile);
