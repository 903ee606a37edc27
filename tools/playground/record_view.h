// A player's record of a game (KelmTarrow.log) in the page: what the parser could not read, in a
// line each; the game in words; and its chart, as the chart shows a ride, with a replay of its
// frame counts and loading through the governor with the form's settings.
#pragma once
#include <string>
#include <vector>

#include "record/record.h"
#include "record/replay.h"

// What the record could not give, a line each; nothing for a healthy record.
std::vector<std::string> recordNotes(const record::Record& game);
// The game as recorded, and what the replay's settings would have done with its frame rate.
std::vector<std::string> recordFigures(const record::Record& game, const record::Replay& replayed);
// The frame rate as counted, the recorded verdict and the replay's, the live ranges (recorded per
// minute, replayed per second) and the holds and releases per minute. partner: the other replay of
// a Compare, whose ranges share the scale; nullptr when there is none.
std::string recordChartSvg(const std::string& name, const record::Record& game,
                           const record::Replay& replayed, const record::Replay* partner);
