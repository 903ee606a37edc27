// What the governor hands the game while it loads.
#pragma once

extern const char loadingMessage[]; // "Tarrow Initializing..."
