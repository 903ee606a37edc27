// The playground's engine: tarrow-sim's scenario player, chart and map and the settings check,
// behind a few C functions that the page's worker calls. Each answer is one JSON text, valid until
// the next call. The settings text is written to a file of Emscripten's in-memory file system and
// read from there as the plugin reads KelmTarrow.ini.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "engine.h"

#include "chart.h"
#include "check.h"
#include "figures.h"
#include "run_limits.h"
#include "map.h"
#include "record_view.h"
#include "report.h"
#include "simulation.h"
#include "svg.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// The worker's Module.onProgress, if it has one.
EM_JS(void, reportProgress, (double done), {
    if (Module.onProgress) Module.onProgress(done);
});
#define TARROW_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
void reportProgress(double) {}
#define TARROW_EXPORT extern "C"
#endif

using namespace tarrowsim;

namespace {

// The settings file the plugin reads: in the page a file of the in-memory file system; natively (the
// tests) one for each process.
std::string settingsFile() {
#ifdef __EMSCRIPTEN__
    return "/tmp/KelmTarrow.ini";
#else
    return "/tmp/tarrow-playground-" + std::to_string(getpid()) + ".ini";
#endif
}

// Two runs are kept, for the comparison of two settings files on one ride.
constexpr int slotCount = 2;

// The map's state at a row, small: what each thing's fate on the map needs, a byte each.
struct Moment {
    double time;
    float playerX, playerY;
    int townRange, wildernessRange;
    std::vector<uint8_t> things;
};
enum MomentBit : uint8_t { Appeared = 1, Held = 2, EverHeld = 4, EverNear = 8, Cleared = 16 };

Moment momentOf(const Snapshot& shot) {
    Moment moment{shot.time, shot.playerX, shot.playerY, shot.townRange, shot.wildernessRange, {}};
    moment.things.reserve(shot.things.size());
    for (const ThingRun& thing : shot.things)
        moment.things.push_back(static_cast<uint8_t>(
            (thing.appeared ? Appeared : 0) | (thing.held ? Held : 0) | (thing.everHeld ? EverHeld : 0) |
            (thing.everNear ? EverNear : 0) | (thing.cleared ? Cleared : 0)));
    return moment;
}

Snapshot snapshotOf(const Moment& moment) {
    Snapshot shot;
    shot.time = moment.time;
    shot.playerX = moment.playerX;
    shot.playerY = moment.playerY;
    shot.townRange = moment.townRange;
    shot.wildernessRange = moment.wildernessRange;
    shot.things.resize(moment.things.size());
    for (size_t i = 0; i < moment.things.size(); ++i) {
        uint8_t bits = moment.things[i];
        ThingRun& thing = shot.things[i];
        thing.appeared = bits & Appeared;
        thing.held = bits & Held;
        thing.everHeld = bits & EverHeld;
        thing.everNear = bits & EverNear;
        thing.cleared = bits & Cleared;
    }
    return shot;
}

struct Slot {
    Scenario scenario;
    SimulationRun run;
    std::vector<Moment> moments; // every momentStride-th row's
    size_t momentStride = 1;
    bool filled = false;
};
Slot slots[slotCount];

// The other run of a Compare, whose scales the chart shares; nullptr when there is none.
const SimulationRun* partnerOf(int slotIndex) {
    const Slot& other = slots[1 - slotIndex];
    return other.filled ? &other.run : nullptr;
}

std::string answer;

// ---- JSON ----

void appendString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
                appendf(out, "\\u%04x", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}

void appendStrings(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ',';
        appendString(out, texts[i]);
    }
    out += ']';
}

// The line that a parser's "name:line: why" message names, 0 for none.
int lineOf(const std::string& message, const std::string& name) {
    if (message.compare(0, name.size() + 1, name + ":") != 0) return 0;
    return atoi(message.c_str() + name.size() + 1);
}

bool writeSettings(const char* text, std::string* path) {
    if (text == nullptr || text[0] == '\0') {
        path->clear(); // no file at all: every default
        return true;
    }
    *path = settingsFile();
    FILE* file = fopen(path->c_str(), "wb");
    if (file == nullptr) return false;
    size_t length = strlen(text);
    bool whole = fwrite(text, 1, length, file) == length;
    whole = fclose(file) == 0 && whole;
    return whole;
}

const char* failure(const std::string& message, int line) {
    answer = "{\"ok\":false,\"error\":";
    appendString(answer, message);
    appendf(answer, ",\"line\":%d}", line);
    return answer.c_str();
}

const char* sourceName(tarrowcheck::Source source) {
    switch (source) {
    case tarrowcheck::Source::File:
        return "file";
    case tarrowcheck::Source::MissingSection:
        return "missingSection";
    case tarrowcheck::Source::MissingKey:
        return "missingKey";
    case tarrowcheck::Source::EmptyValue:
        return "emptyValue";
    }
    return "?";
}

} // namespace

// The settings as the plugin reads them from text, and the settings check's warnings about it:
// {"rows":[{"section","key","flag","default","unit","note","read","effect","source","line","written",
//  "remark"}...],"warnings":[...],"notes":[...]}. "unit" and "note" are the settings table's, the
// note as the shipped KelmTarrow.ini has it above the key; "written" is the value as the file has
// it, where it stands.
TARROW_EXPORT const char* tarrowCheckSettings(const char* text) {
    std::string path;
    if (!writeSettings(text, &path)) return failure("cannot write the settings file", 0);
    std::string bytes = path.empty() ? "" : text;
    tarrowcheck::Report report = tarrowcheck::checkSettings(path.empty() ? nullptr : path.c_str(), bytes);
    std::vector<tarrowcheck::IniEntry> entries = tarrowcheck::readIniEntries(bytes);
    answer = "{\"ok\":true,\"rows\":[";
    for (size_t i = 0; i < report.rows.size(); ++i) {
        const tarrowcheck::Row& row = report.rows[i];
        std::string written;
        for (const tarrowcheck::IniEntry& entry : entries)
            if (entry.line == row.line && !entry.header) written = tarrowcheck::shownText(entry.value);
        if (i) answer += ',';
        answer += "{\"section\":";
        appendString(answer, row.setting->section);
        answer += ",\"key\":";
        appendString(answer, row.setting->key);
        appendf(answer,
                ",\"flag\":%s,\"default\":%d,\"read\":%d,\"effect\":%d,\"source\":\"%s\",\"line\":%d,"
                "\"written\":",
                row.setting->flag ? "true" : "false", static_cast<int>(row.setting->defaultValue),
                static_cast<int>(row.read), static_cast<int>(row.effect), sourceName(row.source), row.line);
        appendString(answer, written);
        answer += ",\"remark\":";
        appendString(answer, row.remark);
        answer += ",\"unit\":";
        appendString(answer, settingUnitNames[static_cast<int>(row.setting->unit)]);
        answer += ",\"note\":";
        appendString(answer, std::string(row.setting->note) + " Default " +
                                 std::to_string(row.setting->defaultValue) + ".");
        answer += '}';
    }
    answer += "],\"warnings\":";
    appendStrings(answer, report.warnings);
    answer += ",\"notes\":";
    appendStrings(answer, report.notes);
    answer += '}';
    return answer.c_str();
}

unsigned momentStrideFor(double duration, double things) {
    constexpr double storyBudget = 16e6;
    double stories = (duration * 10 + 1) * things;
    double needed = stories > storyBudget ? floor(stories / storyBudget) + 1 : 1;
    return static_cast<unsigned>(llround(tickStep(needed, 1)));
}

// Plays the scenario text with the settings text (empty: no settings file) into slot 0 or 1; then
// tarrowAnswer gives {"ok":true,"csv","chart","figures":[...],"duration","frames","mapAt","step"},
// or {"ok":false,"error","line"} with the line of the scenario the error is on (0: none). No result
// comes back from the call itself: the scripts' fibers switch stacks by unwinding to the page and
// rewinding, and the value the page would see is the one of the first unwinding.
TARROW_EXPORT void tarrowRun(int slotIndex, const char* settingsText, const char* scenarioText,
                             const char* scenarioName) {
    if (slotIndex < 0 || slotIndex >= slotCount) {
        failure("no such slot", 0);
        return;
    }
    Slot& slot = slots[slotIndex];
    slot = Slot{};
    // A run into the first slot starts afresh: the second holds its Compare, run after it.
    if (slotIndex == 0) slots[1] = Slot{};
    std::string name = scenarioName && scenarioName[0] ? scenarioName : "scenario";
    std::string text = scenarioText ? scenarioText : "";
    std::string error;
    int line = 0;
    if (!scenarioWithinLimits(text, &error, &line)) {
        failure(error, line);
        return;
    }
    if (!player::parseScenario(text, name, &slot.scenario, &error)) {
        // "name:line: why": the page shows the line beside the text, so the message is the why.
        int at = lineOf(error, name);
        std::string prefix = name + ":" + std::to_string(at) + ": ";
        failure(error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error, at);
        return;
    }
    if (!scenarioRunWithinLimits(slot.scenario, &error)) {
        failure(error, 0);
        return;
    }

    std::string path;
    if (!writeSettings(settingsText, &path)) {
        failure("cannot write the settings file", 0);
        return;
    }

    slot.momentStride =
        momentStrideFor(slot.scenario.duration, static_cast<double>(slot.scenario.placements.size()));
    size_t rowIndex = 0;
    Observer observer;
    observer.progress = [](double done) { reportProgress(done); };
    observer.moment = [&](const Snapshot& shot) {
        if (rowIndex++ % slot.momentStride == 0) slot.moments.push_back(momentOf(shot));
    };
    if (!runScenario(slot.scenario, path, slot.scenario.mapAt, observer, &slot.run, &error)) {
        failure(error, 0);
        return;
    }
    slot.filled = true;

    answer = "{\"ok\":true,\"csv\":";
    appendString(answer, timelineCsv(slot.run));
    answer += ",\"chart\":";
    appendString(answer, chartSvg(slot.scenario, slot.run, partnerOf(slotIndex)));
    answer += ",\"figures\":";
    appendStrings(answer, runFigures(slot.scenario, slot.run));
    appendf(answer, ",\"duration\":%.3f,\"frames\":%d,\"mapAt\":%.1f,\"step\":%.1f}", slot.scenario.duration,
            slot.run.frames, slot.run.snapshot.time,
            player::sampleSeconds * static_cast<double>(slot.momentStride));
}

// A player's record of a game (recordLength bytes; tooLong: the file was larger, and this is its
// first record::readLimit bytes) replayed with the settings text into slot 0 or 1, as tarrow-sim
// --record replays it; then tarrowAnswer gives {"ok":true,"csv","chart","figures":[...],
// "notes":[...]}, the notes saying what the record could not give, or {"ok":false,"error","notes"}
// for a file with no second to replay; into slot 1 (Compare, the same record after slot 0) also
// "firstChart", slot 0's chart on the scales both share. As for tarrowRun, no result comes back from the call
// itself.
TARROW_EXPORT void tarrowReplay(int slotIndex, const char* settingsText, const char* recordText,
                                int recordLength, int tooLong, const char* recordName) {
    if (slotIndex < 0 || slotIndex >= slotCount) {
        failure("no such slot", 0);
        return;
    }
    // A replay holds no ride: the slots' runs and moments are cleared, so the map shows none.
    slots[slotIndex] = Slot{};
    if (slotIndex == 0) slots[1] = Slot{};
    std::string text(recordText != nullptr && recordLength > 0 ? recordText : "",
                     recordText != nullptr && recordLength > 0 ? static_cast<size_t>(recordLength) : 0);
    if (text.size() > record::readLimit) text.resize(record::readLimit);
    record::Record game = record::parse(text);
    game.tooLong = game.tooLong || tooLong != 0;
    std::vector<std::string> notes = recordNotes(game);
    size_t seconds = 0;
    for (const record::Minute& minute : game.minutes)
        seconds += minute.seconds.size();
    if (!game.isRecord || seconds == 0) {
        answer = "{\"ok\":false,\"error\":";
        appendString(answer, game.isRecord ? "The record holds no evaluated second to replay."
                                           : "This file is not a record of Tarrow's.");
        answer += ",\"line\":0,\"notes\":";
        appendStrings(answer, notes);
        answer += '}';
        return;
    }
    std::string path;
    if (!writeSettings(settingsText, &path)) {
        failure("cannot write the settings file", 0);
        return;
    }
    static record::Replay replays[slotCount];
    replays[slotIndex] = record::replay(game, path.c_str());
    const record::Replay* partner = slotIndex == 1 ? &replays[0] : nullptr;
    static std::string firstName;
    if (slotIndex == 0) firstName = recordName != nullptr && recordName[0] ? recordName : "KelmTarrow.log";
    std::string name = recordName != nullptr && recordName[0] ? recordName : "KelmTarrow.log";
    answer = "{\"ok\":true,\"csv\":";
    appendString(answer, record::replayCsv(replays[slotIndex]));
    answer += ",\"chart\":";
    appendString(answer, recordChartSvg(name, game, replays[slotIndex], partner));
    answer += ",\"figures\":";
    appendStrings(answer, recordFigures(game, replays[slotIndex]));
    answer += ",\"notes\":";
    appendStrings(answer, notes);
    appendf(answer, ",\"keeping\":%.0f,\"governor\":%s", floor(100 * replays[slotIndex].keepingShare + 0.5),
            replays[slotIndex].governorEnabled ? "true" : "false");
    // With Compare, the first replay's chart again, on the scales both share.
    if (slotIndex == 1) {
        answer += ",\"firstChart\":";
        appendString(answer, recordChartSvg(firstName, game, replays[0], &replays[1]));
    }
    answer += '}';
}

// The answer of the last tarrowRun or tarrowReplay.
TARROW_EXPORT const char* tarrowAnswer() {
    return answer.c_str();
}

// The map and the chart of the run in a slot at a time in seconds: the kept moment nearest it, or
// the scenario's own moment (map-at, or the end) for a time below zero. The chart marks the
// moment. {"map","chart"}, both empty for a slot without a run.
TARROW_EXPORT const char* tarrowMoment(int slotIndex, double time) {
    answer = "{\"map\":";
    if (slotIndex < 0 || slotIndex >= slotCount || !slots[slotIndex].filled) {
        answer += "\"\",\"chart\":\"\"}";
        return answer.c_str();
    }
    Slot& slot = slots[slotIndex];
    Snapshot kept;
    bool atMoment = time >= 0 && !slot.moments.empty();
    if (atMoment) {
        size_t index = static_cast<size_t>(llround(time * player::samplesPerSecond)) / slot.momentStride;
        kept = snapshotOf(slot.moments[index < slot.moments.size() ? index : slot.moments.size() - 1]);
        std::swap(slot.run.snapshot, kept); // both pictures draw the run's snapshot
    }
    appendString(answer, mapSvg(slot.scenario, slot.run));
    answer += ",\"chart\":";
    appendString(answer, chartSvg(slot.scenario, slot.run, partnerOf(slotIndex)));
    answer += '}';
    if (atMoment) std::swap(slot.run.snapshot, kept);
    return answer.c_str();
}
