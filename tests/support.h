// Shared test fixtures: a reset world and settings, and exact call sequences written as steps.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/things.h"
#include "core/shared_state.h"
#include "host/natives.h"
#include "trackers/sweep.h"

namespace test {

// Argument slots as the plugin must push them.
inline uint64_t arg(int32_t value) {
    return static_cast<uint32_t>(value); // zero-extended
}
inline uint64_t signExtendedArg(int32_t value) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}
inline uint64_t arg(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline uint64_t arg(const void* address) {
    return reinterpret_cast<uintptr_t>(address);
}

// One expected event of the record.
struct Step {
    sim::EventKind kind;
    uint64_t hash = 0;
    std::vector<uint64_t> arguments;
    uint32_t milliseconds = 0;
    sim::Pool enumerated = sim::Pool::Object;
    int slot = -1; // >= 0: the only argument is the address of this slot of the last enumerated array
};

inline Step call(uint64_t hash, std::vector<uint64_t> arguments = {}) {
    return Step{sim::EventKind::Native, hash, std::move(arguments)};
}
inline Step waited(uint32_t milliseconds) {
    Step step{sim::EventKind::Wait, 0, {}};
    step.milliseconds = milliseconds;
    return step;
}
inline Step enumerate(sim::Pool kind) {
    Step step{sim::EventKind::Enumerate, 0, {}};
    step.enumerated = kind;
    return step;
}
// A release native given the address of a slot of the handle array.
inline Step releaseOf(uint64_t hash, int slot) {
    Step step{sim::EventKind::Native, hash, {}};
    step.slot = slot;
    return step;
}
inline Step heldOf(EntityHandle entity) {
    return call(native::heldQuery, {arg(entity)});
}
inline Step guard() {
    return call(native::guardQuery);
}
inline Step holdOf(EntityHandle entity) {
    return call(native::holdCall, {arg(entity), arg(1), arg(1)});
}
inline Step exclusionOf(EntityHandle entity) {
    return call(native::exclusionQuery, {signExtendedArg(entity)});
}
// The position query of an entity, and the distance from one point to another.
inline Step positionOf(EntityHandle entity) {
    return call(native::positionQuery, {arg(entity), arg(1), arg(1)});
}
inline Step distance(Vector3 from, Vector3 to) {
    return call(native::distanceQuery,
                {arg(from.x), arg(from.y), arg(from.z), arg(to.x), arg(to.y), arg(to.z)});
}
inline Step townTestAt(Vector3 at) {
    return call(native::townTest, {arg(at.x), arg(at.y), arg(at.z), arg(1)});
}

inline Vector3 at(float x) {
    return Vector3{x, 0, 0};
}
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts);
// The calls of a whole sweep pass of a tracker of `kind` around its entity steps; with the guard
// query on, the pause test asks for readiness too (answered zero, so the pass goes on).
std::vector<Step> sweepPass(sim::Pool kind, EntityHandle player, const std::vector<Step>& entitySteps,
                            bool guardOn = false);

// Starts a tracker and runs one frame: the events of its first pass.
std::vector<sim::Event> onePass(ScriptFunction tracker);
// What the governor leaves for the trackers in a healthy, ready world.
void readyToTrack();

std::string describe(const Step& step);
bool matches(const sim::Event& event, const Step& step, const int* handles);

// The events of the record that a script made, without output lines.
std::vector<sim::Event> eventsOf(int script);
// Asserts that the script's events are exactly the steps, in order.
void expectSteps(int script, const std::vector<Step>& expected);
void expectSteps(const std::vector<sim::Event>& events, const std::vector<Step>& expected);

// Runs load with the path of a file that holds iniText, or of no file when it is empty; the file
// is gone afterwards.
template <typename Load> void withSettingsFile(const std::string& iniText, Load load) {
    char path[] = "/tmp/tarrow-settings-XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0) {
        ADD_FAILURE() << "cannot make a settings file in /tmp";
        return;
    }
    bool written = write(descriptor, iniText.data(), iniText.size()) == static_cast<ssize_t>(iniText.size());
    close(descriptor);
    if (!written) ADD_FAILURE() << "cannot write " << path;
    if (iniText.empty()) unlink(path);
    load(path);
    unlink(path);
}

// Loads the settings alone from an INI text (empty: no file at all), as the module does at load.
void loadSettingsFrom(const std::string& iniText);

// Every test starts from a reset world and a reset plugin on the default settings, without a file.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override { startFresh(); }
    // The one fixture: the stand-in world reset, the plugin's whole state reset with the settings of
    // iniText (empty: no file), then the fixture's own arrangement. A table of cases calls it per row.
    void startFresh(const std::string& iniText = "");
    // What a fixture adds to every fresh start.
    virtual void arrange() {}
};

} // namespace test
