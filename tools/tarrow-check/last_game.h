// The check's section "Your last game": the record of the game that Tarrow wrote beside its
// settings file (KelmTarrow.log, docs/RECORD.md), in a player's words, with a diagnosis found by
// replaying the recorded frame counts through Tarrow's own governor with other values.
#pragma once
#include <string>

#include "check.h"

namespace tarrowcheck {

// The section, for a check whose current folder is the settings file's. recordPath: the record the
// player named (absolute), or empty for KelmTarrow.log in the current folder. report: the values the
// settings file gives now.
std::string lastGameSection(const std::string& recordPath, const Report& report);

// The report's text with the section put before its closing paragraph.
std::string withLastGame(const std::string& reportText, const std::string& section);

} // namespace tarrowcheck
