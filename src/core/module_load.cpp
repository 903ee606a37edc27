// The shipped module's load: its static initialiser reads .\KelmTarrow.ini, so the settings are in
// place before DllMain sees process attach. Linked into KelmTarrow.asi alone: every other program
// that links the settings code (the check, the tests, the tools) reads the file it is given, when
// it means to, and never one that nobody named.
#include "shared_state.h"

[[maybe_unused]] static const bool settingsLoaded = (loadSharedState(settingsPath), true);
