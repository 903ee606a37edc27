// libFuzzer target for the scenario format and the player. The input is a scenario's text. A
// refusal must name the file and a line of it; a scenario that parses must keep within the format's
// bounds, and is then played with the plugin's code linked in, cut to its first two seconds and only
// when it places few enough things to play quickly, and both reports are written. Besides what the
// sanitizers catch, a broken promise aborts with what it was.
//
// Built by the fuzz preset (clang); make test runs it briefly, make fuzz for longer.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "player/linked_plugin.h"

namespace {

constexpr double day = 24 * 3600;
constexpr size_t mostThingsPlayed = 400; // things and rungs together, for a quick play
constexpr double secondsPlayed = 2;

[[noreturn]] void broken(const std::string& what, const std::string& text) {
    fprintf(stderr, "%s\n--- the scenario ---\n%s\n---\n", what.c_str(), text.c_str());
    abort();
}

// "fuzz.scn:LINE: why", LINE a line of the text, or 0 for what the whole file lacks.
void checkRefusal(const std::string& error, const std::string& text) {
    const std::string name = "fuzz.scn:";
    if (error.rfind(name, 0) != 0) broken("a refusal without the file's name: " + error, text);
    size_t at = name.size(), digits = at;
    while (digits < error.size() && error[digits] >= '0' && error[digits] <= '9')
        ++digits;
    if (digits == at || digits - at > 9 || error.compare(digits, 2, ": ") != 0 || error.size() == digits + 2)
        broken("a refusal without a line: " + error, text);
    long line = strtol(error.c_str() + at, nullptr, 10);
    long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (line > lines) broken("a refusal past the last line: " + error, text);
    if (line == 0 && error.compare(digits + 2, std::string::npos, "no 'duration' line") != 0)
        broken("a refusal of a line that is on none: " + error, text);
}

long long rungs(const player::Ladder& ladder) {
    return ladder.empty() ? 0 : static_cast<long long>(ladder.to) - ladder.from + 1;
}

bool ladderWithin(const player::Ladder& ladder) {
    return ladder.from >= 0 && ladder.from <= 100000 && ladder.to >= 0 && ladder.to <= 100000;
}

bool timeWithin(double seconds) {
    return seconds >= 0 && seconds <= day;
}

void checkScenario(const player::Scenario& s, const std::string& text) {
    if (!(s.duration > 0 && s.duration <= day)) broken("a duration beyond a day", text);
    for (const player::Ladder* ladder : {&s.townLadder, &s.wildLadder, &s.weaponAddLadder, &s.horseAddLadder})
        if (!ladderWithin(*ladder)) broken("a ladder beyond 0..100000", text);
    for (const sim::Phase& phase : s.phases)
        if (phase.fromMs < 0 || phase.fromMs > phase.toMs || phase.toMs > day * 1000)
            broken("a phase beyond the day or ending before it starts", text);
    for (const player::Window& window : s.windows)
        if (window.fromMs < 0 || window.fromMs > window.toMs || window.toMs > day * 1000)
            broken("a window beyond the day or ending before it starts", text);
    for (double at : s.probesAt)
        if (!timeWithin(at)) broken("a probe beyond the day", text);
    if (s.unloadAt >= 0 && !timeWithin(s.unloadAt)) broken("an unload beyond the day", text);
    if (!timeWithin(s.cleanupSeconds)) broken("a cleanup time beyond the day", text);
    if (s.placements.size() > 1000000) broken("more than a million things", text);
    const player::HandleBlocks b = player::handleBlocks(s);
    if (!(player::playersHorseHandle < b.things && b.things <= b.weaponAdd && b.weaponAdd <= b.horseAdd &&
          b.horseAdd <= b.townProbe && b.townProbe <= b.wildProbe && b.wildProbe <= b.end &&
          b.end - b.things == static_cast<long long>(s.placements.size()) + rungs(s.weaponAddLadder) +
                                  rungs(s.horseAddLadder) + rungs(s.townLadder) + rungs(s.wildLadder)))
        broken("handle blocks out of order or overlapping", text);
}

FILE* nowhere() {
    static FILE* sink = fopen("/dev/null", "w");
    return sink;
}

void play(player::Scenario s) {
    size_t things =
        s.placements.size() + static_cast<size_t>(rungs(s.weaponAddLadder) + rungs(s.horseAddLadder) +
                                                rungs(s.townLadder) + rungs(s.wildLadder));
    if (things > mostThingsPlayed) return;
    s.duration = std::min(s.duration, secondsPlayed);
    player::LinkedPlugin plugin{nullptr}; // no settings file: every default
    const player::Hooks hooks = player::linkedPluginHooks(&plugin);
    player::PlayOptions without;
    without.plugin = false;
    const player::Run baseline = player::play(s, without, hooks);
    const player::Run run = player::play(s, player::PlayOptions{}, hooks);
    player::machineReport(s, run, nowhere());
    player::humanReport(s, player::ReportNames{}, &baseline, run, nowhere());
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): libFuzzer calls its target by this name
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    player::Scenario scenario;
    std::string error;
    if (!player::parseScenario(text, "fuzz.scn", &scenario, &error)) {
        checkRefusal(error, text);
        return 0;
    }
    checkScenario(scenario, text);
    play(scenario);
    return 0;
}
