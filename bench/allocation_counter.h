// Counts heap allocations made between begin and end, whoever makes them: the binary replaces
// malloc, calloc, realloc, the aligned allocators and every form of operator new.
#pragma once
#include <stdint.h>

namespace allocations {

void begin();
int64_t end(); // allocations since begin

} // namespace allocations
