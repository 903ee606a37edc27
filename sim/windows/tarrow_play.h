// What tarrow-run.exe asks of the stand-in ScriptHookRDR2.dll (host_dll.cpp, which exports both
// through its .def): two C functions, so that no C++ object crosses the DLL's boundary.
#pragma once

// tarrowPlay's flags.
constexpr int playCompare = 1, playFast = 2, playMachine = 4;

// Plays a scenario, built in or a .scn file, with the plugin at pluginPath, in UTF-8 (nullptr:
// without any plugin), and prints the report to standard output. Returns the process exit code of
// player::show, or 2 for a scenario that cannot be read.
extern "C" int tarrowPlay(const char* scenarioName, const char* pluginPath, const char* settingsNote,
                          int flags);
// Prints the built-in scenarios to standard output.
extern "C" void tarrowListScenarios();
