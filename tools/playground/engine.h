// The playground engine's C functions, which the page's worker calls; engine.cpp tells what each
// answers. Each answer is a text that stays valid until the next call.
#pragma once

extern "C" {
const char* tarrowCheckSettings(const char* text);
void tarrowRun(int slotIndex, const char* settingsText, const char* scenarioText, const char* scenarioName);
void tarrowReplay(int slotIndex, const char* settingsText, const char* recordText, int recordLength,
                  int tooLong, const char* recordName);
const char* tarrowAnswer();
const char* tarrowMoment(int slotIndex, double time);
}

// The slider's stride in timeline rows for a ride of that length and number of things: every row's
// moment would cost rows times things, so a long, full ride keeps every stride-th, a round number
// (1, 2 or 5 times a power of ten) so that the steps are round seconds.
unsigned momentStrideFor(double duration, double things);
