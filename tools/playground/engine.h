// The playground engine's C functions, which the page's worker calls; engine.cpp tells what each
// answers. Each answer is a text that stays valid until the next call.
#pragma once

extern "C" {
const char* tarrowCheckSettings(const char* text);
void tarrowRun(int slotIndex, const char* settingsText, const char* scenarioText, const char* scenarioName);
const char* tarrowAnswer();
const char* tarrowMoment(int slotIndex, double time);
}
