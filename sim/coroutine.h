// Cooperative threads for the stand-in host: each script runs on a stack of its own and gives
// control back only when it yields. One host (the thread that calls coroutineResume) drives any
// number of coroutines; a coroutine never resumes another.
//
// coroutine_ucontext.cpp implements this with ucontext on Linux, coroutine_fiber.cpp with fibers
// on Windows, and coroutine_emscripten.cpp with Emscripten's fibers in the playground's WebAssembly.
#pragma once
#include <stddef.h>

namespace sim {

struct Coroutine; // opaque: its stack and saved registers

// A coroutine that will run function on a stack of stackBytes (rounded up to whole pages). It does
// not start until the first coroutineResume. Never returns nullptr: running out of memory aborts.
Coroutine* coroutineCreate(void (*function)(), size_t stackBytes);

// From the host only: runs the coroutine until it yields or its function returns. Does nothing
// for a finished one.
void coroutineResume(Coroutine* coroutine);

// From inside a coroutine only: back to the coroutineResume that started this run.
void coroutineYield();

// True once the coroutine's function has returned.
bool coroutineFinished(const Coroutine* coroutine);

// The coroutine that is running now, nullptr while the host runs.
Coroutine* coroutineRunning();

// Frees a coroutine that is suspended, finished or never started. The frames still on a suspended
// coroutine's stack are dropped, not unwound: no destructor on it runs. Never the running one.
void coroutineDestroy(Coroutine* coroutine);

} // namespace sim
