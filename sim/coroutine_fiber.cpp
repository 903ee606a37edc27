// Coroutines over Windows fibers: the host's thread becomes a fiber on the first resume, and each
// script runs on a fiber of its own that switches back to the host's when it yields or returns.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "coroutine.h"

namespace sim {

struct Coroutine {
    void* fiber;
    void (*function)();
    bool finished;
};

namespace {

void* hostFiber = nullptr;
Coroutine* running = nullptr;

// GetCurrentFiber reads the thread's block through gs:, which GCC takes for an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* currentFiber() {
    return GetCurrentFiber();
}
#pragma GCC diagnostic pop

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "coroutine: %s (error %lu)\n", what, GetLastError());
    abort();
}

// A fiber whose function returns ends its thread, so this one never returns: once the script is
// done it goes back to the host for good and waits there to be deleted.
void WINAPI entry(void* parameter) {
    Coroutine* self = static_cast<Coroutine*>(parameter);
    self->function();
    self->finished = true;
    running = nullptr;
    SwitchToFiber(hostFiber);
    fail("a finished fiber was resumed");
}

} // namespace

Coroutine* coroutineCreate(void (*function)(), size_t stackBytes) {
    Coroutine* coroutine = new Coroutine{nullptr, function, false};
    // Reserve the whole stack, commit a page: Windows grows it on demand behind a guard page.
    coroutine->fiber = CreateFiberEx(4096, stackBytes, 0, entry, coroutine);
    if (coroutine->fiber == nullptr) fail("cannot create a fiber");
    return coroutine;
}

void coroutineResume(Coroutine* coroutine) {
    if (running != nullptr) fail("resumed from inside a coroutine");
    if (coroutine->finished) return;
    if (hostFiber == nullptr) {
        hostFiber = ConvertThreadToFiber(nullptr);
        if (hostFiber == nullptr && GetLastError() == ERROR_ALREADY_FIBER) hostFiber = currentFiber();
        if (hostFiber == nullptr) fail("cannot make the host's thread a fiber");
    }
    running = coroutine;
    SwitchToFiber(coroutine->fiber);
}

void coroutineYield() {
    if (running == nullptr) fail("yielded outside any coroutine");
    running = nullptr;
    SwitchToFiber(hostFiber);
}

bool coroutineFinished(const Coroutine* coroutine) {
    return coroutine->finished;
}

Coroutine* coroutineRunning() {
    return running;
}

void coroutineDestroy(Coroutine* coroutine) {
    if (coroutine == nullptr) return;
    if (coroutine == running) fail("destroyed while running");
    DeleteFiber(coroutine->fiber);
    delete coroutine;
}

} // namespace sim
