// The bench under callgrind: the plugin's instructions per pass of each row, for bench/callgrind.py.
#pragma once

// Collects a few warm passes of each row whose "tracker / mix" matches rowPattern (a regular
// expression) and dumps each pass on its own; 2 when not under callgrind or when no row matches.
int countAllInstructions(const char* rowPattern);
