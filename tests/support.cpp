/*
 * Checks recorded simulator events against lists of expected steps, and builds the fresh state the
 * tests start from. A script's events are filtered out of the record, matched one by one with the
 * steps, and a mismatch is reported with both sides in words. Release steps name a slot of the
 * handle array, so the comparison carries the array's address along from the latest enumeration.
 * Events are numbered by script, which ties a pass to the script that ran it.
 */
#include "support.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/plugin_state.h"

namespace test {

std::string describe(const Step& step) {
    char buffer[64];
    switch (step.kind) {
    case sim::EventKind::Wait:
        return "wait(" + std::to_string(step.milliseconds) + ")";
    case sim::EventKind::Enumerate:
        return "enumerate(" + std::to_string(static_cast<int>(step.enumerated)) + ")";
    case sim::EventKind::Native: {
        std::string text = sim::nativeName(step.hash) + "(";
        for (size_t i = 0; i < step.arguments.size(); ++i) {
            // The longest piece is ", 0x" with sixteen hex digits, which fits the 64 bytes.
            snprintf(buffer, sizeof buffer, "%s0x%llx", i ? ", " : "",
                     static_cast<unsigned long long>(step.arguments[i]));
            text += buffer;
        }
        if (step.slot >= 0) text += "&slot[" + std::to_string(step.slot) + "]";
        return text + ")";
    }
    default:
        return "event " + std::to_string(static_cast<int>(step.kind));
    }
}

// With null handles a slot step never matches, so a release expected before any enumeration fails
// instead of reading through a null array.
bool matches(const sim::Event& event, const Step& step, const int* handles) {
    if (event.kind != step.kind) return false;
    switch (step.kind) {
    case sim::EventKind::Wait:
        return event.milliseconds == step.milliseconds;
    case sim::EventKind::Enumerate:
        return event.enumerated == step.enumerated && event.capacity == handleCapacity;
    case sim::EventKind::Native:
        if (step.slot >= 0) {
            // Compares the address of the slot, not the handle stored in it.
            return event.hash == step.hash && handles && event.arguments.size() == 1 &&
                   event.arguments[0] == reinterpret_cast<uintptr_t>(handles + step.slot);
        }
        return event.hash == step.hash && event.arguments == step.arguments;
    default:
        return true;
    }
}

std::vector<sim::Event> eventsOf(int script) {
    std::vector<sim::Event> events;
    for (const sim::Event& event : sim::record()) {
        // Output events are dropped so that a printed line cannot shift the positions the steps
        // are compared at.
        if (event.script == script && event.kind != sim::EventKind::Output) events.push_back(event);
    }
    return events;
}

void expectSteps(const std::vector<sim::Event>& events, const std::vector<Step>& expected) {
    size_t common = events.size() < expected.size() ? events.size() : expected.size();
    const int* handles = nullptr;
    for (size_t i = 0; i < common; ++i) {
        // Taken before the match, so later slot steps refer to the array of the newest
        // enumeration.
        if (events[i].kind == sim::EventKind::Enumerate) handles = events[i].handles;
        if (!matches(events[i], expected[i], handles)) {
            std::string got;
            for (size_t j = 0; j < events.size(); ++j)
                got += "\n  " + std::to_string(j) + " " + sim::describe(events[j]);
            ADD_FAILURE() << "call " << i << ": expected " << describe(expected[i]) << ", got "
                          << sim::describe(events[i]) << "\nthe calls:" << got;
            // Stops at the first mismatch, since one extra or lost call would put all later pairs
            // out of step.
            return;
        }
    }
    // Reached only when the common part matched: 5 events against 6 steps reports the sixth step
    // as missing.
    if (events.size() != expected.size()) {
        std::string extra;
        for (size_t i = common; i < events.size(); ++i)
            extra += "\n  " + sim::describe(events[i]);
        for (size_t i = common; i < expected.size(); ++i)
            extra += "\n  missing " + describe(expected[i]);
        ADD_FAILURE() << "expected " << expected.size() << " calls, got " << events.size() << extra;
    }
}

void expectSteps(int script, const std::vector<Step>& expected) {
    expectSteps(eventsOf(script), expected);
}

// Reloads only the shared state; the trackers' own state stays as it was.
void loadSettingsFrom(const std::string& iniText) {
    withSettingsFile(iniText, loadSharedState);
}

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

std::vector<Step> sweepPass(sim::Pool kind, EntityHandle player, const std::vector<Step>& entitySteps,
                            bool guardOn) {
    std::vector<Step> steps = {call(native::playerCharacterQuery), guard()};
    if (guardOn) {
        steps.push_back(call(native::playerIdQuery));
        steps.push_back(call(native::readinessTest, {arg(sim::world().playerId)}));
    }
    steps.push_back(enumerate(kind));
    steps.push_back(positionOf(player));
    steps.insert(steps.end(), entitySteps.begin(), entitySteps.end());
    steps.push_back(waited(0));
    return steps;
}

std::vector<sim::Event> onePass(ScriptFunction tracker) {
    sim::startScript(tracker);
    sim::runFrame();
    // Reads script 0, so the tracker has to be the first script started since the reset.
    return eventsOf(0);
}

// Has to follow a plugin reset, which leaves both flags false.
void readyToTrack() {
    sharedState.worldReady = true;
    sharedState.frameRateHealthy = true;
}

// The order matters: arrange comes last because the plugin reset would overwrite the flags it
// sets.
void HostTest::startFresh(const std::string& iniText) {
    sim::reset();
    withSettingsFile(iniText, resetPluginState);
    arrange();
}

} // namespace test
