// Coroutines over Emscripten's fibers, for the playground's WebAssembly build (linked with
// -sASYNCIFY). WebAssembly cannot switch stacks itself: a swap unwinds the running fiber's frames
// into its Asyncify buffer and rewinds the other's from its own, so each coroutine has a C stack and
// a buffer, and the host's context has a buffer of its own.
#include <emscripten/fiber.h>
#include <stdio.h>
#include <stdlib.h>

#include "coroutine.h"

namespace sim {

namespace {

// The frames of the scripts are shallow: the buffer holds the locals that Asyncify saves for them.
constexpr size_t asyncifyBytes = size_t{64} * 1024;

} // namespace

struct Coroutine {
    emscripten_fiber_t fiber;
    void (*function)();
    char* stack;
    char* asyncify;
    bool finished;
};

namespace {

emscripten_fiber_t hostFiber;
char hostAsyncify[asyncifyBytes];
bool hostFiberMade = false;
Coroutine* running = nullptr;

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "coroutine: %s\n", what);
    abort();
}

// A fiber's function must not return: once the script is done it goes back to the host for good.
// Its call of the script function is indirect, so the build names it for Asyncify (playground.cmake).
void entry(void* parameter) {
    Coroutine* self = static_cast<Coroutine*>(parameter);
    self->function();
    self->finished = true;
    running = nullptr;
    emscripten_fiber_swap(&self->fiber, &hostFiber);
    fail("a finished fiber was resumed");
}

char* allocate(size_t bytes) {
    void* memory = aligned_alloc(16, (bytes + 15) / 16 * 16);
    if (memory == nullptr) fail("cannot allocate a stack");
    return static_cast<char*>(memory);
}

} // namespace

Coroutine* coroutineCreate(void (*function)(), size_t stackBytes) {
    if (stackBytes == 0) stackBytes = 4096;
    Coroutine* coroutine = new Coroutine{};
    coroutine->function = function;
    coroutine->stack = allocate(stackBytes);
    coroutine->asyncify = allocate(asyncifyBytes);
    emscripten_fiber_init(&coroutine->fiber, entry, coroutine, coroutine->stack, stackBytes,
                          coroutine->asyncify, asyncifyBytes);
    return coroutine;
}

void coroutineResume(Coroutine* coroutine) {
    if (running != nullptr) fail("resumed from inside a coroutine");
    if (coroutine->finished) return;
    if (!hostFiberMade) {
        emscripten_fiber_init_from_current_context(&hostFiber, hostAsyncify, sizeof hostAsyncify);
        hostFiberMade = true;
    }
    running = coroutine;
    emscripten_fiber_swap(&hostFiber, &coroutine->fiber);
}

void coroutineYield() {
    Coroutine* self = running;
    if (self == nullptr) fail("yielded outside any coroutine");
    running = nullptr;
    emscripten_fiber_swap(&self->fiber, &hostFiber);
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
    free(coroutine->stack);
    free(coroutine->asyncify);
    delete coroutine;
}

} // namespace sim
