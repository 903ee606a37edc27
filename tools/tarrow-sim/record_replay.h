// tarrow-sim --record: a game's record replayed through the governor (record/replay.h).
#pragma once
#include <string>

namespace tarrowsim {

// Writes OUT/NAME-replay.csv and says what the replay found; the exit status.
int replayRecord(const std::string& recordPath, const std::string& settingsPath, const std::string& out);

} // namespace tarrowsim
