// The six script functions, in the order the entry registers them.
#pragma once

void objectTracker(); // the module's main script
void corpseTracker();
void weaponTracker();
void vehicleTracker();
void horseTracker();
void governorThread(); // never returns
