// The plugin's platform seam for tarrow-check on Linux: the calendar clock. The settings come
// through the project's reader (src/host/platform_linux_settings.cpp); the check prints no FPS line.
#include <time.h>

#include "host/platform.h"

int64_t calendarSeconds() {
    return static_cast<int64_t>(time(nullptr));
}
