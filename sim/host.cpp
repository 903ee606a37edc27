// The stand-in host: the eleven functions of script_host.h, the scheduler, the clocks and the record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "coroutine.h"
#include "sim.h"
#include "sim_internal.h"

namespace sim {
namespace {

constexpr size_t scriptStackBytes = 1 << 20;
constexpr int argumentCapacity = 64;
constexpr int resultCapacity = 8; // more than any native answers, so a stray read finds zeros

struct ScriptRun {
    Coroutine* coroutine = nullptr; // created when the script first runs
    bool waiting = false;
    int32_t waitedAt = 0; // the game time of the scriptWait call
    uint32_t waitFor = 0; // it runs at the first later frame this much game time after waitedAt
    ScriptActivity activity;
    uint64_t rolesCalled[2] = {}; // one bit per detail::Role
};

struct Host {
    std::vector<Script> scripts;
    std::vector<ScriptRun> runs; // parallel to scripts
    int current = -1;            // the script running now
    bool inFrame = false;
    int unregisterCalls = 0;

    int frames = 0;
    int32_t gameTime = 0;
    int32_t frameMilliseconds = 16;
    int64_t calendar = calendarStart;
    int calendarFramesPerSecond = 0;
    int framesSinceCalendarTick = 0;

    std::vector<Event> record;
    bool recording = true;
    std::vector<std::string> output;

    // The native call being built, and the answer of the last one.
    uint64_t hash = 0;
    uint64_t arguments[argumentCapacity] = {};
    int argumentCount = 0;
    uint64_t results[resultCapacity] = {};

    // A process may end with scripts still running (a test that does not reset): free their stacks.
    ~Host() {
        for (ScriptRun& run : runs)
            coroutineDestroy(run.coroutine);
    }
};

// Built on first use: the plugin's static initialisers reach the platform seams before this
// file's own globals would be constructed.
Host& host() {
    static Host state;
    return state;
}

// Game time since an earlier reading. The clock is a 32-bit millisecond count that wraps, as the
// game's does, so the difference is taken modulo 2^32; a clock set back reads as time not yet come.
int64_t gameTimeSince(int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(host().gameTime) - static_cast<uint32_t>(earlier));
}

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "stand-in host: %s\n", what);
    abort();
}

void destroyCoroutine(ScriptRun& run) {
    coroutineDestroy(run.coroutine);
    run.coroutine = nullptr;
}

int addScript(ModuleHandle module, ScriptFunction function, bool main, EventKind kind) {
    Host& h = host();
    h.scripts.push_back(Script{function, module, main, false, false});
    h.runs.push_back(ScriptRun{});
    int index = static_cast<int>(h.scripts.size()) - 1;
    Event event{};
    event.kind = kind;
    event.count = index;
    detail::recordEvent(std::move(event));
    return index;
}

int enumerate(Pool kind, int* handles, int capacity) {
    const World& w = world();
    int limit = (handles != nullptr && capacity > 0) ? capacity : 0;
    int forced = 0;
    bool overridden = detail::countOverride(kind, &forced);
    if (overridden) limit = std::min(limit, std::max(forced, 0));

    int written = 0;
    for (const Entity& entity : w.entities) {
        if (written >= limit) break;
        if (entity.kind == kind && entity.listed) handles[written++] = entity.handle;
    }
    int count = written;
    if (overridden) {
        while (written < limit)
            handles[written++] = 0;
        count = forced;
    }
    Host& h = host();
    if (h.current >= 0) {
        ScriptActivity& activity = h.runs[static_cast<size_t>(h.current)].activity;
        if (std::all_of(std::begin(activity.enumerations), std::end(activity.enumerations),
                        [](int n) { return n == 0; }))
            activity.firstEnumerationAt = h.gameTime;
        ++activity.enumerations[static_cast<int>(kind)];
    }

    if (host().recording) {
        Event event{};
        event.kind = EventKind::Enumerate;
        event.enumerated = kind;
        event.capacity = capacity;
        event.count = count;
        event.handles = handles;
        detail::recordEvent(std::move(event));
    }
    return count;
}

} // namespace

// ---- the record ----

namespace detail {

void recordEvent(Event&& event) {
    Host& h = host();
    if (!h.recording) return;
    event.script = h.current;
    event.gameTime = h.gameTime;
    h.record.push_back(std::move(event));
}

void appendOutput(const char* text) {
    host().output.push_back(text != nullptr ? text : "");
    Event event{};
    event.kind = EventKind::Output;
    event.text = host().output.back();
    recordEvent(std::move(event));
}

} // namespace detail

const std::vector<Event>& record() {
    return host().record;
}
void clearRecord() {
    host().record.clear();
}
void setRecording(bool on) {
    host().recording = on;
}

// ---- scripts and frames ----

const std::vector<Script>& scripts() {
    return host().scripts;
}

int currentScript() {
    return host().current;
}

ScriptActivity scriptActivity(int script) {
    const Host& h = host();
    if (script < 0 || static_cast<size_t>(script) >= h.runs.size()) return ScriptActivity{};
    ScriptActivity activity = h.runs[static_cast<size_t>(script)].activity;
    activity.waiting = h.runs[static_cast<size_t>(script)].waiting;
    activity.waitingFor = h.runs[static_cast<size_t>(script)].waitFor;
    return activity;
}

bool scriptCalled(int script, uint64_t hash) {
    const Host& h = host();
    if (script < 0 || static_cast<size_t>(script) >= h.runs.size()) return false;
    unsigned role = static_cast<unsigned>(detail::roleOf(hash));
    return (h.runs[static_cast<size_t>(script)].rolesCalled[role / 64] >> (role % 64) & 1) != 0;
}

int unregisterCalls() {
    return host().unregisterCalls;
}

void startScript(ScriptFunction function) {
    scriptRegisterAdditionalThread(nullptr, function);
}

void runFrame() {
    Host& h = host();
    if (h.inFrame) fail("runFrame called from inside a frame");
    h.inFrame = true;
    detail::worldBeforeFrame();

    // Each script runs at most once here, so a wait always lasts into a later frame. A script
    // registered during this frame first runs in the next one.
    size_t count = h.scripts.size();
    for (size_t i = 0; i < count; ++i) {
        if (h.scripts[i].finished || h.scripts[i].withdrawn) continue;
        if (h.runs[i].waiting && gameTimeSince(h.runs[i].waitedAt) < h.runs[i].waitFor) continue;
        if (h.runs[i].coroutine == nullptr)
            h.runs[i].coroutine = coroutineCreate(h.scripts[i].function, scriptStackBytes);
        h.runs[i].waiting = false;
        h.current = static_cast<int>(i);
        coroutineResume(h.runs[i].coroutine);
        h.current = -1;
        // The script may have registered others: h.scripts may have moved.
        if (coroutineFinished(h.runs[i].coroutine)) h.scripts[i].finished = true;
        if (h.scripts[i].finished || h.scripts[i].withdrawn) destroyCoroutine(h.runs[i]);
    }

    ++h.frames;
    h.gameTime =
        static_cast<int32_t>(static_cast<uint32_t>(h.gameTime) + static_cast<uint32_t>(h.frameMilliseconds));
    if (h.calendarFramesPerSecond > 0 && ++h.framesSinceCalendarTick >= h.calendarFramesPerSecond) {
        h.framesSinceCalendarTick = 0;
        ++h.calendar;
    }
    detail::worldAfterFrame();
    h.inFrame = false;
}

void runFrames(int count) {
    for (int i = 0; i < count; ++i)
        runFrame();
}

int frameCount() {
    return host().frames;
}
int32_t gameTime() {
    return host().gameTime;
}
void setGameTime(int32_t milliseconds) {
    host().gameTime = milliseconds;
}
void setFrameMilliseconds(int32_t milliseconds) {
    host().frameMilliseconds = milliseconds;
}
int32_t frameMilliseconds() {
    return host().frameMilliseconds;
}

// ---- platform seams ----

void setCalendarSeconds(int64_t seconds) {
    host().calendar = seconds;
}
int64_t calendarNow() {
    return host().calendar;
}
void setCalendarFramesPerSecond(int framesPerSecond) {
    host().calendarFramesPerSecond = framesPerSecond;
    host().framesSinceCalendarTick = 0;
}
const std::vector<std::string>& outputLines() {
    return host().output;
}
RecordFile& recordFile() {
    static RecordFile file;
    return file;
}

void reset() {
    Host& h = host();
    if (h.inFrame) fail("reset called from inside a frame");
    for (ScriptRun& run : h.runs)
        destroyCoroutine(run);
    h.scripts.clear();
    h.runs.clear();
    h.current = -1;
    h.unregisterCalls = 0;
    h.frames = 0;
    h.gameTime = 0;
    h.frameMilliseconds = 16;
    h.calendar = calendarStart;
    h.calendarFramesPerSecond = 0;
    h.framesSinceCalendarTick = 0;
    h.record.clear();
    h.recording = true;
    h.output.clear();
    recordFile() = RecordFile{};
    h.hash = 0;
    h.argumentCount = 0;
    memset(h.results, 0, sizeof h.results);
    detail::resetWorld();
}

} // namespace sim

// ---- the host's functions ----

using namespace sim;

extern "C" {

void scriptRegister(ModuleHandle module, ScriptFunction function) {
    addScript(module, function, true, EventKind::Register);
}

void scriptRegisterAdditionalThread(ModuleHandle module, ScriptFunction function) {
    addScript(module, function, false, EventKind::RegisterAdditional);
}

void scriptUnregister(ModuleHandle module) {
    Host& h = host();
    ++h.unregisterCalls;
    Event event{};
    event.kind = EventKind::Unregister;
    detail::recordEvent(std::move(event));
    for (size_t i = 0; i < h.scripts.size(); ++i) {
        if (h.scripts[i].module != module || h.scripts[i].withdrawn) continue;
        h.scripts[i].withdrawn = true;
        // The running script is on its own stack: runFrame frees it once it has yielded.
        if (static_cast<int>(i) != h.current) destroyCoroutine(h.runs[i]);
    }
}

void scriptWait(uint32_t milliseconds) {
    Host& h = host();
    Event event{};
    event.kind = EventKind::Wait;
    event.milliseconds = milliseconds;
    detail::recordEvent(std::move(event));
    if (h.current < 0) return; // outside any script there is nothing to suspend
    ScriptRun& run = h.runs[static_cast<size_t>(h.current)];
    ++run.activity.waits;
    run.waiting = true;
    run.waitedAt = h.gameTime;
    run.waitFor = milliseconds;
    coroutineYield();
}

void nativeInit(uint64_t hash) {
    Host& h = host();
    h.hash = hash;
    h.argumentCount = 0;
}

void nativePush64(uint64_t value) {
    Host& h = host();
    if (h.argumentCount >= argumentCapacity) fail("too many native arguments");
    h.arguments[h.argumentCount++] = value;
}

uint64_t* nativeCall() {
    Host& h = host();
    detail::Role role;
    Answer answer = detail::answerNative(h.hash, h.arguments, h.argumentCount, &role);
    if (h.current >= 0) {
        ScriptRun& run = h.runs[static_cast<size_t>(h.current)];
        ++run.activity.nativeCalls;
        unsigned bit = static_cast<unsigned>(role);
        run.rolesCalled[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    memcpy(h.results, answer.slots, sizeof answer.slots);
    if (h.recording) {
        Event event{};
        event.kind = EventKind::Native;
        event.hash = h.hash;
        event.arguments.assign(h.arguments, h.arguments + h.argumentCount);
        event.result = answer;
        detail::recordEvent(std::move(event));
    }
    return h.results;
}

int worldGetAllObjects(int* handles, int capacity) {
    return enumerate(Pool::Object, handles, capacity);
}
int worldGetAllPeds(int* handles, int capacity) {
    return enumerate(Pool::Ped, handles, capacity);
}
int worldGetAllPickups(int* handles, int capacity) {
    return enumerate(Pool::Pickup, handles, capacity);
}
int worldGetAllVehicles(int* handles, int capacity) {
    return enumerate(Pool::Vehicle, handles, capacity);
}

} // extern "C"
