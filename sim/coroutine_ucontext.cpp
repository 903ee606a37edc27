// Coroutines over ucontext. Each stack is its own mapping with an inaccessible page below it, so
// a script that overruns its stack faults at once instead of writing over another one.
#include "coroutine.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SIM_COROUTINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIM_COROUTINE_ASAN 1
#endif
#endif

#ifdef SIM_COROUTINE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace sim {

struct Coroutine {
    ucontext_t context;
    void (*function)();
    char* mapping; // guard page, then the stack
    size_t mappingBytes;
    size_t guardBytes;
    bool finished;
    void* fakeStack; // AddressSanitizer's bookkeeping for this stack while it is switched away
};

namespace {

ucontext_t hostContext;
Coroutine* running = nullptr;

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "coroutine: %s\n", what);
    abort();
}

// AddressSanitizer must be told about every stack switch, or it reports the new stack's frames
// as overflows of the old one.
#ifdef SIM_COROUTINE_ASAN
const void* hostStackBottom = nullptr;
size_t hostStackBytes = 0;
void* hostFakeStack = nullptr;

void leavingHost(Coroutine* to) {
    __sanitizer_start_switch_fiber(&hostFakeStack, to->mapping + to->guardBytes,
                                   to->mappingBytes - to->guardBytes);
}
void backInHost() {
    __sanitizer_finish_switch_fiber(hostFakeStack, nullptr, nullptr);
}
void enteredCoroutine(Coroutine* self) {
    __sanitizer_finish_switch_fiber(self->fakeStack, &hostStackBottom, &hostStackBytes);
}
void leavingCoroutine(Coroutine* self, bool forGood) {
    __sanitizer_start_switch_fiber(forGood ? nullptr : &self->fakeStack, hostStackBottom, hostStackBytes);
}
#else
void leavingHost(Coroutine*) {}
void backInHost() {}
void enteredCoroutine(Coroutine*) {}
void leavingCoroutine(Coroutine*, bool) {}
#endif

void entry() {
    Coroutine* self = running;
    enteredCoroutine(self);
    self->function();
    self->finished = true;
    running = nullptr;
    leavingCoroutine(self, true);
    setcontext(&hostContext); // back into coroutineResume; this stack is never entered again
    fail("setcontext returned");
}

size_t pageBytes() {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

} // namespace

Coroutine* coroutineCreate(void (*function)(), size_t stackBytes) {
    size_t page = pageBytes();
    size_t stack = (stackBytes + page - 1) / page * page;
    if (stack == 0) stack = page;

    Coroutine* coroutine = new Coroutine();
    coroutine->function = function;
    coroutine->guardBytes = page;
    coroutine->mappingBytes = page + stack;
    void* mapping = mmap(nullptr, coroutine->mappingBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) fail("cannot map a stack");
    coroutine->mapping = static_cast<char*>(mapping);
    if (mprotect(coroutine->mapping, page, PROT_NONE) != 0) fail("cannot protect the guard page");

    if (getcontext(&coroutine->context) != 0) fail("getcontext failed");
    coroutine->context.uc_stack.ss_sp = coroutine->mapping + page;
    coroutine->context.uc_stack.ss_size = stack;
    coroutine->context.uc_link = nullptr; // entry never returns
    makecontext(&coroutine->context, entry, 0);
    return coroutine;
}

void coroutineResume(Coroutine* coroutine) {
    if (running != nullptr) fail("resumed from inside a coroutine");
    if (coroutine->finished) return;
    running = coroutine;
    leavingHost(coroutine);
    if (swapcontext(&hostContext, &coroutine->context) != 0) fail("swapcontext failed");
    backInHost();
}

void coroutineYield() {
    Coroutine* self = running;
    if (self == nullptr) fail("yielded outside any coroutine");
    running = nullptr;
    leavingCoroutine(self, false);
    if (swapcontext(&self->context, &hostContext) != 0) fail("swapcontext failed");
    enteredCoroutine(self); // coroutineResume has set running again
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
#ifdef SIM_COROUTINE_ASAN
    // The dropped frames leave poisoned shadow behind; a later mapping at this address must not
    // inherit it.
    ASAN_UNPOISON_MEMORY_REGION(coroutine->mapping + coroutine->guardBytes,
                                coroutine->mappingBytes - coroutine->guardBytes);
#endif
    munmap(coroutine->mapping, coroutine->mappingBytes);
    delete coroutine;
}

} // namespace sim
