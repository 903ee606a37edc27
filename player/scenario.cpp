// The scenario format's parser and the profile functions over a parsed scenario. Each kind of line
// is a row of lineKinds: its words, its numbers with their bounds, its options, and what it sets.
#include "scenario.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

namespace player {

namespace {

// The kinds an entity line may name: every kind of the builder but the player's own horse, which
// the players-horse line gives.
bool kindFromKey(const std::string& key, ThingKind* kind) {
    // The loop walks every value below sim::thingKindCount, so a kind added to the builder can be
    // named here as soon as sim::thingKey gives it a key. The list of kinds in the message text
    // below is written by hand and has to follow.
    for (int i = 0; i < sim::thingKindCount; ++i) {
        ThingKind k = static_cast<ThingKind>(i);
        if (k == ThingKind::PlayersHorse || key != sim::thingKey(k)) continue;
        *kind = k;
        return true;
    }
    // On this path *kind has not been written, so callers must not read it after false.
    return false;
}

constexpr double pi = 3.14159265358979323846; // M_PI, which MinGW's math.h leaves out in C++20

// "'" + word + rest, for a message, built by appending: GCC 12 warns falsely on the sum.
std::string quoted(const std::string& word, const char* rest) {
    std::string text = "'";
    text += word;
    text += rest;
    return text;
}

// Rounds to the nearest millisecond instead of cutting off: 1.2346 s becomes 1235, where a plain
// cast would give 1234. Times are bounded by a day, 86400000 ms, which fits an int32_t with room
// to spare.
int32_t milliseconds(double seconds) {
    return static_cast<int32_t>(llround(seconds * 1000));
}

// splitmix64: the same scenario and seed give the same world on every machine.
struct Random {
    // Advances by a fixed step with each draw, so what a draw gives depends on how many came
    // before it. One draw more or fewer anywhere moves everything placed after it.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and divides by 2 to the 53rd. A double holds both exactly, so the
    // quotient cannot round up to 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; } // [0, 1)
};

// A generator line, expanded once the whole file (and so the whole path) is read.
struct Generator {
    // Kept because generators are expanded after the last line is read, when Reading::line no
    // longer points at this one.
    int line;
    bool alongPath;
    ThingKind kind;
    int count;
    double x1, y1, x2, y2; // scatter: the rectangle
    double spread, lead;   // along-path
    // Used as it stands for scatter alone; along-path works out a time for each thing from the
    // moment the player passes.
    double appearAt;
    bool excluded;
};

// The whole token must be a number: "12abc" stops strtod before the end and is refused, and
// isfinite refuses "inf", "nan" and values too large for a double. *value is written even when the
// answer is false.
bool number(const std::string& token, double* value) {
    char* end = nullptr;
    *value = strtod(token.c_str(), &end);
    return !token.empty() && end && *end == '\0' && isfinite(*value);
}

// A word of the file as a message shows it: bytes that are no printable ASCII as \xNN, and a long
// word cut short, so that a binary file's bytes never reach the terminal raw.
std::string shown(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size() && i < 40; ++i) {
        // Where plain char is signed, a byte such as 0xC3 would be negative and print as
        // \xFFFFFFC3; as an unsigned char it prints as \xC3.
        unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // The limit counts bytes of the word, not characters of the output: 40 unprintable bytes come
    // out as 160 characters before the dots.
    if (word.size() > 40) out += "...";
    return out;
}

// ---- the bounds of every number ----

constexpr double day = 24 * 3600;        // seconds: the longest run, and so the latest time
constexpr double farthest = 1000000;     // game units: a position's coordinate, a distance
// Rungs stand at whole distances from 0 at the nearest, so this allows 100001 of them, the number
// handleBlocks in probes.cpp reckons with. Raise both together.
constexpr double longestLadder = 100000; // game units: a ladder's farthest rung
// Limits one line only; Reading::place limits the sum over all lines.
constexpr double mostPerLine = 100000;   // things of one generator line
// Below 2 to the 53rd, so every whole seed up to here passes through a double unchanged before it
// is cast to uint64_t.
constexpr double largestSeed = 1e15;

// What a number of a line may be.
struct Bound {
    const char* what; // the number as a message names it: "the duration", "a town's radius"
    double min, max;
    bool aboveMin = false; // min itself is refused
    bool whole = false;
    bool seconds = false; // a time: the message gives the unit
};

constexpr Bound timeField(const char* what) {
    return Bound{what, 0, day, false, false, true};
}
constexpr Bound coordinateField(const char* what) {
    return Bound{what, -farthest, farthest};
}
constexpr Bound distanceField(const char* what) {
    return Bound{what, 0, farthest};
}

// Both ends are allowed unless aboveMin is set: a duration of 0 is refused, one of 86400 accepted.
// The value has already passed number(), so it is finite.
bool within(const Bound& bound, double value) {
    return (bound.aboveMin ? value > bound.min : value >= bound.min) && value <= bound.max &&
           (!bound.whole || value == floor(value));
}

std::string amount(double value) {
    char text[32];
    // Whole values are written out in full, since %g would show 1000000 as 1e+06. Below 1e16 that
    // is at most 16 digits and a sign, well within the buffer.
    snprintf(text, sizeof text, value == floor(value) && fabs(value) < 1e16 ? "%.0f" : "%g", value);
    return text;
}

// "the duration must be above 0 and at most 86400 seconds (a day)"
std::string breach(const Bound& bound) {
    std::string top = amount(bound.max);
    if (bound.seconds) top += bound.max == day ? " seconds (a day)" : " seconds";
    // A whole bound is worded first and its aboveMin is then not mentioned, so a row that set both
    // would get a message that wrongly includes the minimum.
    std::string rule = bound.whole      ? "a whole number from " + amount(bound.min) + " to " + top
                       : bound.aboveMin ? "above " + amount(bound.min) + " and at most " + top
                                        : "from " + amount(bound.min) + " to " + top;
    return std::string(bound.what) + " must be " + rule;
}

// ---- the lines ----

// A word after a line's numbers: alone (a flag), or followed by a name or a number.
struct Option {
    // Tells readLine how many words the option takes up: a Flag only its own, a Name or a Number
    // the next one as well.
    enum Takes { Flag, Name, Number };
    const char* word;
    Takes takes;
    Bound bound{}; // of a Number
};

// Declared ahead because LineKind holds a pointer to a function that takes both, while Line in
// turn refers to LineKind.
struct Reading;
struct Line;

struct LineKind {
    const char* key;
    const char* lead; // the word before the numbers, as "'town' needs a name" says it; nullptr: none
    // At most six, the size of Line::numbers, which readLine fills without a check of its own. The
    // longest row now is scatter with five.
    std::vector<Bound> numbers;
    std::vector<Option> options;
    // Called once the words have passed the row's checks. It returns false only after
    // Reading::fail or place has set the error.
    bool (*read)(const Line& line, Reading& reading);
    bool text = false; // the rest of the line is free text, for read alone
};

// One line of the file, its numbers read and within their bounds.
struct Line {
    // These three members are references to what readLine was given, so a Line must not outlive
    // that call; handlers copy what they keep.
    const LineKind& kind;
    const std::vector<std::string>& words; // the key first
    const std::string& content;            // the line without its note
    std::string lead{};
    double numbers[6] = {};
    struct Given {
        // Points into the options of lineKinds, which last as long as the program.
        const Option* option;
        std::string name;
        double number;
    };
    std::vector<Given> options{};

    const Given* option(const char* word) const {
        const Given* found = nullptr;
        for (const Given& given : options)
            if (strcmp(given.option->word, word) == 0) found = &given; // the last one counts
        return found;
    }
    bool flag(const char* word) const { return option(word) != nullptr; }
    // The fallback stands for an option that was not given; a number that was given but is out of
    // bounds has already failed the line in readLine.
    double number(const char* word, double otherwise) const {
        const Given* given = option(word);
        return given ? given->number : otherwise;
    }
};

// handleBlocks in probes.cpp repeats this number in its static_assert, which shows that the
// handles of all things and probes fit an int. Change both together.
constexpr int mostThings = 1000000; // placed by a scenario, all lines together

struct Reading {
    std::string name;
    int line = 0;
    std::string* error;
    Scenario* scenario;
    std::vector<Generator> generators{};
    bool sawDuration = false;
    long long things = 0; // placed so far, generators counted in full

    // Always returns false, so a handler can report and leave in one statement. The message reads
    // like a compiler's, "name:12: why", with the name as the caller gave it.
    bool fail(const std::string& why) {
        *error = name + ":" + std::to_string(line) + ": " + why;
        return false;
    }
    bool place(long long count) {
        // Added before the check so that the message can give the total this line would bring. A
        // failure ends the parse, so the excess is never used.
        things += count;
        if (things <= mostThings) return true;
        return fail("by this line the scenario places " + std::to_string(things) +
                    " things; a scenario places at most " + std::to_string(mostThings));
    }
};

bool readDuration(const Line& line, Reading& r) {
    r.scenario->duration = line.numbers[0];
    // A flag of its own, since the scenario's duration has a value whether or not a line set it. A
    // second duration line simply replaces the first.
    r.sawDuration = true;
    return true;
}

bool readSeed(const Line& line, Reading& r) {
    r.scenario->seed = static_cast<uint64_t>(line.numbers[0]);
    return true;
}

bool readMapAt(const Line& line, Reading& r) {
    r.scenario->mapAt = line.numbers[0];
    return true;
}

bool readMapArea(const Line& line, Reading& r) {
    const double* v = line.numbers;
    // Only an empty area is refused. The corners may come in either order and are stored as
    // written.
    if (v[0] == v[2] || v[1] == v[3]) return r.fail("the map's area must have a width and a height");
    r.scenario->hasMapArea = true;
    for (int i = 0; i < 4; ++i)
        r.scenario->mapArea[i] = v[i];
    return true;
}

bool readCleanup(const Line& line, Reading& r) {
    r.scenario->cleanupDistance = static_cast<float>(line.numbers[0]);
    r.scenario->cleanupSeconds = line.numbers[1];
    return true;
}

bool readTown(const Line& line, Reading& r) {
    // Words are split at blanks, so a name of several words is written with underscores: Old_Mill
    // becomes "Old Mill".
    std::string townName = line.lead;
    for (char& c : townName)
        if (c == '_') c = ' ';
    const double* v = line.numbers;
    r.scenario->towns.push_back(
        {townName, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    return true;
}

bool readPath(const Line& line, Reading& r) {
    std::vector<sim::Waypoint>& path = r.scenario->path;
    const double* v = line.numbers;
    // Equal times pass. The order matters later: the expansion of along-path takes the first and
    // last waypoints as the start and end of the walk.
    if (!path.empty() && v[0] < path.back().time) return r.fail("path times must not go back");
    path.push_back({v[0], static_cast<float>(v[1]), static_cast<float>(v[2])});
    return true;
}

bool readFps(const Line& line, Reading& r) {
    std::vector<FrameRatePoint>& points = r.scenario->frameRate;
    const double* v = line.numbers;
    // Two points at the same time are allowed and make a step in the frame rate; frameRateAt needs
    // the list in order to find its segment.
    if (!points.empty() && v[0] < points.back().time) return r.fail("fps times must not go back");
    points.push_back({v[0], v[1]});
    return true;
}

// Both kinds of phase share this reading, and each phase is exactly one of loading and guard. A
// phase may end at the moment it starts.
bool readPhase(const Line& line, Reading& r, bool loading) {
    const double* v = line.numbers;
    if (v[1] < v[0]) return r.fail("a phase must not end before it starts");
    sim::Phase phase{milliseconds(v[0]), milliseconds(v[1])};
    phase.loading = loading;
    phase.guard = !loading;
    // Only the guard row lists "paused" among its options, so for a loading this is false.
    phase.readiness = line.flag("paused");
    r.scenario->phases.push_back(phase);
    return true;
}

bool readLoading(const Line& line, Reading& r) {
    return readPhase(line, r, true);
}

bool readGuard(const Line& line, Reading& r) {
    return readPhase(line, r, false);
}

bool readTitle(const Line& line, Reading& r) {
    const std::string& content = line.content;
    // The line's first word is "title", so the first match is the key itself, and 5 is its length.
    // A second "title" inside the text is left alone.
    size_t at = content.find("title") + 5;
    // The carriage return that Windows line ends leave behind is trimmed at the end. With nothing
    // after the key, from is npos and the title becomes empty.
    size_t from = content.find_first_not_of(" \t", at), to = content.find_last_not_of(" \t\r");
    r.scenario->title = from == std::string::npos ? "" : content.substr(from, to + 1 - from);
    return true;
}

bool readExpect(const Line& line, Reading& r) {
    Claim claim;
    std::string why;
    if (!parseClaim(line.words, &claim, &why)) return r.fail(why);
    claim.line = r.line;
    r.scenario->claims.push_back(claim);
    return true;
}

bool readStreamIn(const Line& line, Reading& r) {
    r.scenario->streamIn = static_cast<float>(line.numbers[0]);
    return true;
}

bool readPlayersHorse(const Line& line, Reading& r) {
    r.scenario->playersHorse = true;
    r.scenario->playersHorseHeld = line.flag("held");
    return true;
}

bool readProbe(const Line& line, Reading& r) {
    std::vector<double>& probes = r.scenario->probesAt;
    if (!probes.empty() && line.numbers[0] < probes.back()) return r.fail("probe times must not go back");
    probes.push_back(line.numbers[0]);
    return true;
}

// The ladder the line's first word names, of the two it may name.
bool readLadder(const Line& line, Reading& r, const char* first, Ladder* firstLadder, const char* second,
                Ladder* secondLadder) {
    // Checked here and not in readLine, which only sees that a word is there. The row's lead text
    // doubles as the message: "'range-ladder' needs town or wilderness".
    if (line.lead != first && line.lead != second)
        return r.fail(quoted(line.kind.key, "' needs ") + line.kind.lead);
    // DX and DY are kept as given, not scaled to length 1. The probes stand at DX and DY times the
    // rung's distance, so rung 100 is 100 units away only for a pair such as 0.6 and 0.8. The
    // casts to int lose nothing, as the bounds ask for whole numbers.
    const double* v = line.numbers;
    *(line.lead == first ? firstLadder : secondLadder) = Ladder{
        static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}

bool readRangeLadder(const Line& line, Reading& r) {
    Scenario& s = *r.scenario;
    return readLadder(line, r, "town", &s.townLadder, "wilderness", &s.wildLadder);
}

bool readAddLadder(const Line& line, Reading& r) {
    Scenario& s = *r.scenario;
    return readLadder(line, r, "weapon", &s.weaponAddLadder, "horse", &s.horseAddLadder);
}

bool readWindow(const Line& line, Reading& r) {
    const double* v = line.numbers;
    if (v[1] < v[0]) return r.fail("a window must not end before it starts");
    r.scenario->windows.push_back({line.lead, milliseconds(v[0]), milliseconds(v[1])});
    return true;
}

bool readUnload(const Line& line, Reading& r) {
    r.scenario->unloadAt = line.numbers[0];
    return true;
}

bool kindOf(const Line& line, Reading& r, ThingKind* kind) {
    // fail returns false, so the whole expression is false exactly when the word names no kind,
    // and the error is set by then.
    return kindFromKey(line.lead, kind) || r.fail(quoted(line.kind.key, "' needs ") + line.kind.lead);
}

bool readEntity(const Line& line, Reading& r) {
    ThingKind kind;
    // The kind comes first: a line with an unknown kind fails before it is counted, and kind holds
    // a value only once kindOf has succeeded.
    if (!kindOf(line, r, &kind) || !r.place(1)) return false;
    Placement placed{kind,
                     static_cast<float>(line.numbers[0]),
                     static_cast<float>(line.numbers[1]),
                     line.number("at", 0),
                     line.flag("excluded"),
                     "",
                     ""};
    if (const Line::Given* model = line.option("model")) placed.model = model->name;
    if (const Line::Given* place = line.option("place")) placed.place = place->name;
    r.scenario->placements.push_back(placed);
    return true;
}

bool readGenerator(const Line& line, Reading& r, bool along) {
    ThingKind kind;
    if (!kindOf(line, r, &kind)) return false;
    const double* v = line.numbers;
    // The full count is charged now, though the things are made after the last line. An excess is
    // thus reported at the line that causes it, and before memory is taken for it.
    if (!r.place(static_cast<long long>(v[0]))) return false;
    Generator g{r.line,
                along,
                kind,
                static_cast<int>(v[0]),
                0,
                0,
                0,
                0,
                0,
                line.number("lead", 10),
                line.number("at", 0),
                line.flag("excluded")};
    if (along) {
        g.spread = v[1];
    } else {
        g.x1 = v[1];
        g.y1 = v[2];
        g.x2 = v[3];
        g.y2 = v[4];
    }
    // Nothing is drawn yet, because the path and the seed may still follow further down in the
    // file.
    r.generators.push_back(g);
    return true;
}

bool readScatter(const Line& line, Reading& r) {
    return readGenerator(line, r, false);
}

bool readAlongPath(const Line& line, Reading& r) {
    return readGenerator(line, r, true);
}

// Serves as the lead text of three rows and appears in messages only; which words are accepted is
// decided by kindFromKey.
const char kinds[] = "a kind: weapon, corpse, object, landmark, wagon, horse or person";
// Zero is allowed and gives a line that places nothing and draws no random numbers.
const Bound count{"the count", 0, mostPerLine, false, true};
// DX DY FROM TO, of both kinds of ladder.
const std::vector<Bound> ladderNumbers = {{"a ladder's DX", -1, 1},
                                          {"a ladder's DY", -1, 1},
                                          {"a ladder's first distance", 0, longestLadder, false, true},
                                          {"a ladder's last distance", 0, longestLadder, false, true}};
const Option excluded{"excluded", Option::Flag};

// Every kind of line, its bounds with it. A new kind of line is a row here.
const LineKind lineKinds[] = {
    {"duration", nullptr, {{"the duration", 0, day, true, false, true}}, {}, readDuration},
    {"title", nullptr, {}, {}, readTitle, true},
    {"expect", nullptr, {}, {}, readExpect, true},
    {"seed", nullptr, {{"the seed", 0, largestSeed, false, true}}, {}, readSeed},
    {"map-at", nullptr, {timeField("the map's moment")}, {}, readMapAt},
    {"map-area",
     nullptr,
     {coordinateField("the map area's X1"), coordinateField("the map area's Y1"),
      coordinateField("the map area's X2"), coordinateField("the map area's Y2")},
     {},
     readMapArea},
    {"cleanup",
     nullptr,
     {distanceField("the cleanup's distance"), timeField("the cleanup's time")},
     {},
     readCleanup},
    {"town",
     "a name",
     {coordinateField("a town's X"), coordinateField("a town's Y"), {"a town's radius", 0, farthest, true}},
     {},
     readTown},
    {"path",
     nullptr,
     {timeField("a waypoint's time"), coordinateField("a waypoint's X"), coordinateField("a waypoint's Y")},
     {},
     readPath},
    {"fps", nullptr, {timeField("a frame rate's time"), {"a frame rate", 1, 1000}}, {}, readFps},
    {"loading", nullptr, {timeField("a loading's start"), timeField("a loading's end")}, {}, readLoading},
    {"guard",
     nullptr,
     {timeField("a guard's start"), timeField("a guard's end")},
     {{"paused", Option::Flag}},
     readGuard},
    {"stream-in", nullptr, {distanceField("the stream-in distance")}, {}, readStreamIn},
    {"players-horse", nullptr, {}, {{"held", Option::Flag}}, readPlayersHorse},
    {"probe", nullptr, {timeField("a probe's time")}, {}, readProbe},
    {"range-ladder", "town or wilderness", ladderNumbers, {}, readRangeLadder},
    {"add-ladder", "weapon or horse", ladderNumbers, {}, readAddLadder},
    {"window", "a name", {timeField("a window's start"), timeField("a window's end")}, {}, readWindow},
    {"unload", nullptr, {timeField("the unload's time")}, {}, readUnload},
    {"entity",
     kinds,
     {coordinateField("an entity's X"), coordinateField("an entity's Y")},
     {{"model", Option::Name},
      {"place", Option::Name},
      {"at", Option::Number, timeField("the time it appears")},
      excluded},
     readEntity},
    {"scatter",
     kinds,
     {count, coordinateField("the area's X1"), coordinateField("the area's Y1"),
      coordinateField("the area's X2"), coordinateField("the area's Y2")},
     {{"at", Option::Number, timeField("the time they appear")}, excluded},
     readScatter},
    {"along-path",
     kinds,
     {count, distanceField("the spread")},
     {{"lead", Option::Number, timeField("the lead")}, excluded},
     readAlongPath},
};

const LineKind* lineKindOf(const std::string& key) {
    for (const LineKind& kind : lineKinds)
        if (key == kind.key) return &kind;
    // The caller turns this into the "unknown keyword" message.
    return nullptr;
}

// "'model', 'place', 'at' or 'excluded'"
std::string optionList(const LineKind& kind) {
    std::string list;
    for (size_t i = 0; i < kind.options.size(); ++i) {
        if (i > 0) list += i + 1 == kind.options.size() ? " or " : ", ";
        list += quoted(kind.options[i].word, "'");
    }
    return list;
}

// The words of a line against its row: the lead, the numbers within their bounds, the options;
// then the row's own reading.
bool readLine(const LineKind& kind, const std::vector<std::string>& w, const std::string& content,
              Reading& r) {
    Line line{kind, w, content};
    // Free text skips every check below, or the words of a title would be refused as unexpected
    // options.
    if (kind.text) return kind.read(line, r);
    size_t at = 1;
    if (kind.lead != nullptr) {
        if (w.size() < 2) return r.fail(quoted(kind.key, "' needs ") + kind.lead);
        line.lead = w[at++];
    }
    size_t count = kind.numbers.size();
    // Checked before any number is read, so the loop below stays inside w. For "town Mill 10 20",
    // at is 2 and three numbers are due, but there are only 4 words, so the message is "'town'
    // needs 3 numbers".
    if (w.size() < at + count)
        return r.fail(quoted(kind.key, "' needs ") +
                      (count == 1 ? std::string("a number") : std::to_string(count) + " numbers"));
    for (size_t i = 0; i < count; ++i, ++at) {
        if (!number(w[at], &line.numbers[i])) return r.fail(quoted(shown(w[at]), "' is not a number"));
        if (!within(kind.numbers[i], line.numbers[i])) return r.fail(breach(kind.numbers[i]));
    }
    // Options may come in any order and may be repeated; each one given is kept, and Line::option
    // picks the last.
    for (; at < w.size(); ++at) {
        const Option* option = nullptr;
        for (const Option& o : kind.options)
            if (w[at] == o.word) option = &o;
        if (option == nullptr) {
            if (kind.options.empty()) return r.fail("unexpected " + quoted(shown(w[at]), "'"));
            return r.fail(quoted(kind.key, "' takes nothing but ") + optionList(kind) +
                          " after its numbers, not " + quoted(shown(w[at]), "'"));
        }
        Line::Given given{option, "", 0};
        if (option->takes == Option::Name) {
            if (at + 1 >= w.size()) return r.fail(quoted(option->word, "' needs a name"));
            // Takes the next word whatever it is, so "model excluded" names a model "excluded" and
            // sets no flag.
            given.name = w[++at];
        } else if (option->takes == Option::Number) {
            // The size is tested first, so w[at + 1] is read only when it exists.
            if (at + 1 >= w.size() || !number(w[at + 1], &given.number))
                return r.fail(quoted(option->word, option->bound.seconds ? "' needs a time in seconds"
                                                                         : "' needs a number"));
            if (!within(option->bound, given.number)) return r.fail(breach(option->bound));
            ++at;
        }
        line.options.push_back(given);
    }
    return kind.read(line, r);
}

} // namespace

// Works in two passes: the lines are read in order, then the generators are expanded with the
// scenario's seed. It stops at the first failure with error set, and *scenario then holds whatever
// was read so far, so callers should use it only after true.
bool parseScenario(const std::string& text, const std::string& name, Scenario* scenario, std::string* error) {
    *scenario = Scenario{};
    size_t folder = name.find_last_of("/\\"); // a Windows path too
    std::string stem = name.substr(folder == std::string::npos ? 0 : folder + 1);
    // Only the last extension goes: "maps/two.towns.txt" gives "two.towns". Without a dot, rfind
    // returns npos and the whole stem is kept.
    scenario->name = stem.substr(0, stem.rfind('.'));
    Reading r{name, 0, error, scenario};

    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        // Counted before blank lines and notes are skipped, so messages agree with an editor's
        // line numbers.
        ++r.line;
        // A note starts at the first # wherever it stands, so a title cannot contain one.
        std::string content = raw.substr(0, raw.find('#'));
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const LineKind* kind = lineKindOf(w[0]);
        if (kind == nullptr) return r.fail("unknown keyword " + quoted(shown(w[0]), "'"));
        if (!readLine(*kind, w, content, r)) return false;
    }
    if (!r.sawDuration) {
        r.line = 0;
        return r.fail("no 'duration' line");
    }

    // One generator serves all the lines in file order, two draws for each scattered thing and
    // three for each along the path. Adding a line or changing a count therefore moves the things
    // of the lines after it, but not those before.
    Random random{scenario->seed};
    for (const Generator& g : r.generators) {
        for (int i = 0; i < g.count; ++i) {
            Placement e{g.kind, 0, 0, g.appearAt, g.excluded, "", ""};
            if (!g.alongPath) {
                // Works for corners in either order: from 100 to 20, a draw of 0.25 gives 80.
                e.x = static_cast<float>(g.x1 + (g.x2 - g.x1) * random.unit());
                e.y = static_cast<float>(g.y1 + (g.y2 - g.y1) * random.unit());
            } else {
                // Tested inside the loop, so an along-path line with a count of 0 passes without a
                // path.
                if (scenario->path.empty()) {
                    r.line = g.line;
                    return r.fail("'along-path' needs a path");
                }
                // The passing time is drawn from the part of the path that is played: a path from
                // 5 to 100 s in a run of 60 s gives times from 5 to 60.
                double first = scenario->path.front().time > 0 ? scenario->path.front().time : 0;
                double last = scenario->path.back().time < scenario->duration ? scenario->path.back().time
                                                                              : scenario->duration;
                // A path with no length in time gives first for every thing, but the draw is still
                // made, so the number of draws does not depend on the path.
                double passing = first + (last > first ? last - first : 0) * random.unit();
                Vector3 point = sim::pathPosition(scenario->path, passing);
                float px = point.x, py = point.y;
                // Uniform over the disc of the spread around the point the player passes.
                double radius = g.spread * sqrt(random.unit());
                // The square root above evens out the density: with a spread of 10, a draw of 0.25
                // gives a radius of 5, as the inner half of the radius holds a quarter of the
                // area.
                double angle = 2 * pi * random.unit();
                e.x = static_cast<float>(px + radius * cos(angle));
                e.y = static_cast<float>(py + radius * sin(angle));
                // The thing is there before the player comes by: passed at 30 s with a lead of 10
                // it appears at 20, and passed at 4 s it is there from the start.
                e.appearAt = passing > g.lead ? passing - g.lead : 0;
            }
            // Generated things follow all entity lines, whatever their order in the file. The
            // position in this list decides a thing's handle and its entry in Run::things.
            scenario->placements.push_back(e);
        }
    }
    return true;
}
// Interpolates in a straight line between the points and holds the first and last rates outside
// them. With 60 at 0 s and 30 at 10 s, the rate at 5 s is 45.
double frameRateAt(const Scenario& scenario, double time) {
    const std::vector<FrameRatePoint>& points = scenario.frameRate;
    if (points.empty()) return 60;
    if (time <= points.front().time) return points.front().fps;
    for (size_t i = 1; i < points.size(); ++i) {
        if (time < points[i].time) {
            // The divisor cannot be zero: time is before point i but not before point i - 1, so
            // the two times differ, even when other points share a time.
            double f = (time - points[i - 1].time) / (points[i].time - points[i - 1].time);
            return points[i - 1].fps + (points[i].fps - points[i - 1].fps) * f;
        }
    }
    return points.back().fps;
}

// The match is exact, case included, and nullptr means there is no such scenario. The text
// returned is still unparsed and belongs to the table.
const char* builtInScenario(const char* name) {
    for (int i = 0; i < builtInScenarioCount; ++i)
        if (strcmp(builtInScenarios[i].name, name) == 0) return builtInScenarios[i].text;
    return nullptr;
}

} // namespace player
