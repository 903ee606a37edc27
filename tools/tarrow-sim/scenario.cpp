/*
 * Turns a scenario's text into a Scenario and answers what holds at a given second of it.
 * loadScenario checks and reads the file, then hands the text to parseScenario, which goes line by
 * line and stops at the first error. Lines that ask for many entities are set aside and expanded
 * after the last line, because they need the seed and the path, which may stand further down. The
 * queries at the end rely on the time order that parsing enforces, and the expansion itself calls
 * playerPositionAt.
 */
#include "scenario.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <sstream>

namespace tarrowsim {

namespace {

// Serves both directions of the name lookup; a type without a row here prints as "?" and cannot be
// written in a scenario.
const struct {
    EntityType type;
    const char* name;
} typeNames[] = {
    {EntityType::Object, "object"}, {EntityType::Landmark, "landmark"}, {EntityType::Weapon, "weapon"},
    {EntityType::Corpse, "corpse"}, {EntityType::Person, "person"},     {EntityType::Horse, "horse"},
    {EntityType::Wagon, "wagon"},
};

// splitmix64: the same scenario and seed give the same world on every machine.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits are divided by 2 to the 53rd, so the result fits a double exactly and 1 is
    // never reached.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; } // [0, 1)
};

// A generator line, expanded once the whole file (and so the whole path) is read.
struct Generator {
    // Kept so that an error found during the expansion can still name the line it came from.
    int line;
    bool alongPath;
    EntityType type;
    int count;
    double x1, y1, x2, y2; // scatter: the rectangle
    // lead is how many seconds before the player passes an along-path entity appears; scatter uses
    // appearAt instead.
    double spread, lead;   // along-path
    double appearAt;
    bool excluded;
};

bool number(const std::string& token, double* value) {
    char* end = nullptr;
    *value = strtod(token.c_str(), &end);
    // An empty token needs its own test, since strtod then leaves end at the terminator too.
    // "12abc" fails because end stops at the a, and "inf", "nan" and "1e999" fail isfinite.
    return !token.empty() && end && *end == '\0' && isfinite(*value);
}

// A word of the file as a message shows it: bytes that are no printable ASCII as \xNN, and a long
// word cut short, so that a binary file's bytes never reach the terminal raw.
std::string shown(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size() && i < 40; ++i) {
        // Without the unsigned type, a byte from 0x80 up could turn negative and print as more
        // than two hex digits.
        unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (word.size() > 40) out += "...";
    return out;
}

struct Parser {
    std::string name;
    int line = 0;
    std::string* error;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& why) {
        *error = name + ":" + std::to_string(line) + ": " + why;
        return false;
    }
};

} // namespace

const char* entityTypeName(EntityType type) {
    for (const auto& t : typeNames)
        if (t.type == type) return t.name;
    return "?";
}

bool entityTypeFromName(const std::string& name, EntityType* type) {
    for (const auto& t : typeNames) {
        if (name == t.name) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

// On failure, scenario keeps what the lines before the error have set, so use it only after true.
bool parseScenario(const std::string& text, const std::string& name, Scenario* scenario, std::string* error) {
    *scenario = Scenario{};
    // "runs/a.b.scn" gives "a.b": the part after the last slash, up to the last dot.
    std::string stem = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    scenario->name = stem.substr(0, stem.rfind('.'));
    Parser p{name, 0, error};
    std::vector<Generator> generators;
    bool sawDuration = false;

    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        ++p.line;
        // A # cuts the line even inside a word; without one, find gives npos and substr keeps the
        // whole line.
        std::string content = raw.substr(0, raw.find('#'));
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        // key refers into w, so w must not change for the rest of the line.
        const std::string& key = w[0];

        // The fixed values of the line, as numbers, after `skip` words that are not numbers.
        auto numbers = [&](size_t from, size_t count, double* out) {
            if (w.size() < from + count)
                return p.fail("'" + key + "' needs " + std::to_string(count) + " numbers");
            for (size_t i = 0; i < count; ++i)
                if (!number(w[from + i], &out[i]))
                    return p.fail("'" + shown(w[from + i]) + "' is not a number");
            return true;
        };
        // Call it only after numbers has proved that at least that many words are there; with
        // fewer, w[used] would lie past the end.
        auto noMore = [&](size_t used) {
            return w.size() == used ? true : p.fail("unexpected '" + shown(w[used]) + "'");
        };
        // Trailing options of the entity lines: "at SECONDS", "lead SECONDS", "excluded".
        auto options = [&](size_t from, double* at, double* lead, bool* excluded) {
            // A null at or lead means that this kind of line does not take the option, so the word
            // ends in the "unexpected" message. An option given twice keeps its last value.
            for (size_t i = from; i < w.size(); ++i) {
                if (w[i] == "excluded") {
                    *excluded = true;
                } else if ((w[i] == "at" && at) || (w[i] == "lead" && lead)) {
                    double value;
                    if (i + 1 >= w.size() || !number(w[i + 1], &value) || value < 0)
                        return p.fail("'" + w[i] + "' needs a time in seconds, 0 or more");
                    *(w[i] == "at" ? at : lead) = value;
                    ++i;
                } else {
                    return p.fail("unexpected '" + shown(w[i]) + "'");
                }
            }
            return true;
        };

        // scatter asks for the most values, five.
        double v[6];
        if (key == "duration") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            // The upper limit also keeps the run's millisecond clock within 32 bits: a day is
            // 86400000 ms.
            if (v[0] <= 0 || v[0] > 24 * 3600)
                return p.fail("the duration must be above 0 and at most a day");
            scenario->duration = v[0];
            sawDuration = true;
        } else if (key == "seed") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            // The fraction and the sign are dropped, so -7.9 and 7 give the same world.
            scenario->seed = static_cast<uint64_t>(llabs(static_cast<long long>(v[0])));
        } else if (key == "map-at") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (v[0] < 0) return p.fail("the map's moment must be 0 or later");
            scenario->mapAt = v[0];
        } else if (key == "map-area") {
            if (!numbers(1, 4, v) || !noMore(5)) return false;
            // The corners may come in either order; only an area without width or height is
            // refused.
            if (v[0] == v[2] || v[1] == v[3]) return p.fail("the map's area must have a width and a height");
            scenario->hasMapArea = true;
            for (int i = 0; i < 4; ++i)
                scenario->mapArea[i] = v[i];
        } else if (key == "cleanup") {
            if (!numbers(1, 2, v) || !noMore(3)) return false;
            if (v[0] < 0 || v[1] < 0) return p.fail("the cleanup's distance and time must be 0 or more");
            scenario->cleanupDistance = static_cast<float>(v[0]);
            scenario->cleanupSeconds = v[1];
        } else if (key == "town") {
            if (w.size() < 2) return p.fail("'town' needs a name");
            if (!numbers(2, 3, v) || !noMore(5)) return false;
            if (v[2] <= 0) return p.fail("a town's radius must be above 0");
            std::string townName = w[1];
            // Words are split at spaces, so a name of two words is written with an underscore:
            // Old_Mill becomes "Old Mill".
            for (char& c : townName)
                if (c == '_') c = ' ';
            scenario->towns.push_back(
                {townName, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
        } else if (key == "path") {
            if (!numbers(1, 3, v) || !noMore(4)) return false;
            // Equal times are allowed and make the player jump. playerPositionAt needs this order,
            // as it ends a segment at the first later waypoint it meets.
            if (!scenario->path.empty() && v[0] < scenario->path.back().time)
                return p.fail("path times must not go back");
            scenario->path.push_back({v[0], static_cast<float>(v[1]), static_cast<float>(v[2])});
        } else if (key == "fps") {
            if (!numbers(1, 2, v) || !noMore(3)) return false;
            // Interpolated rates stay in this range too, so the simulation can divide by them and
            // its frames last about 1 to 1000 ms.
            if (v[1] < 1 || v[1] > 1000) return p.fail("a frame rate must be from 1 to 1000");
            if (!scenario->frameRate.empty() && v[0] < scenario->frameRate.back().time)
                return p.fail("fps times must not go back");
            scenario->frameRate.push_back({v[0], v[1]});
        } else if (key == "loading" || key == "guard") {
            if (!numbers(1, 2, v)) return false;
            bool paused = false;
            // Only guard takes the fourth word; after loading, "paused" is refused by noMore.
            if (key == "guard" && w.size() == 4 && w[3] == "paused") {
                paused = true;
            } else if (!noMore(3)) {
                return false;
            }
            // Equal times pass, but inPhase never finds such a phase, because the end is not part
            // of it.
            if (v[1] < v[0]) return p.fail("a phase must not end before it starts");
            (key == "loading" ? scenario->loading : scenario->guard).push_back({v[0], v[1], paused});
        } else if (key == "entity" || key == "scatter" || key == "along-path") {
            EntityType type;
            if (w.size() < 2 || !entityTypeFromName(w[1], &type))
                return p.fail("'" + key +
                              "' needs a kind: object, landmark, weapon, corpse, person, horse or wagon");
            double at = 0, lead = 10;
            bool excluded = false;
            if (key == "entity") {
                if (!numbers(2, 2, v) || !options(4, &at, nullptr, &excluded)) return false;
                // Single entities are stored at once, so they come before the generated ones
                // whatever the order of the lines. The index decides the entity's handle in the
                // simulation.
                scenario->entities.push_back(
                    {type, static_cast<float>(v[0]), static_cast<float>(v[1]), at, excluded});
                continue;
            }
            bool along = key == "along-path";
            size_t fixed = along ? 2 : 5; // COUNT SPREAD, or COUNT X1 Y1 X2 Y2
            if (!numbers(2, fixed, v)) return false;
            // An along-path entity's time follows from the moment the player passes, so that line
            // takes lead and refuses at; scatter does the reverse.
            if (!options(2 + fixed, along ? nullptr : &at, along ? &lead : nullptr, &excluded)) return false;
            // A fraction is refused, not cut off: 2.5 is an error. The upper limit also keeps the
            // cast to int in range.
            if (v[0] < 0 || v[0] > 100000 || v[0] != floor(v[0]))
                return p.fail("the count must be a whole number from 0 to 100000");
            Generator g{p.line, along, type, static_cast<int>(v[0]), 0, 0, 0, 0, 0, lead, at, excluded};
            if (along) {
                if (v[1] < 0) return p.fail("the spread must be 0 or more");
                g.spread = v[1];
            } else {
                g.x1 = v[1];
                g.y1 = v[2];
                g.x2 = v[3];
                g.y2 = v[4];
            }
            generators.push_back(g);
        } else {
            return p.fail("unknown keyword '" + shown(key) + "'");
        }
    }
    if (!sawDuration) {
        p.line = 0;
        return p.fail("no 'duration' line");
    }

    // One sequence of draws serves the generators in file order. Changing a count therefore moves
    // the entities of the generators after it, while those before it stay where they were.
    Random random{scenario->seed};
    for (const Generator& g : generators) {
        for (int i = 0; i < g.count; ++i) {
            ScenarioEntity e{g.type, 0, 0, g.appearAt, g.excluded};
            if (!g.alongPath) {
                // Two draws for each entity, x before y. The separate statements fix that order,
                // and another order would give a different world for the same seed.
                e.x = static_cast<float>(g.x1 + (g.x2 - g.x1) * random.unit());
                e.y = static_cast<float>(g.y1 + (g.y2 - g.y1) * random.unit());
            } else {
                // Tested inside the loop, so a count of 0 needs no path.
                if (scenario->path.empty()) {
                    p.line = g.line;
                    return p.fail("'along-path' needs a path");
                }
                // Only the part of the path within the run counts: a path from -20 to 600 s in a
                // run of 300 s gives moments from 0 up to 300.
                double first = scenario->path.front().time > 0 ? scenario->path.front().time : 0;
                double last = scenario->path.back().time < scenario->duration ? scenario->path.back().time
                                                                              : scenario->duration;
                // If no stretch of the path lies within the run, passing is first for each entity.
                // The draw is made even then, so the number of draws per entity stays three.
                double passing = first + (last > first ? last - first : 0) * random.unit();
                float px, py;
                playerPositionAt(*scenario, passing, &px, &py);
                // Uniform over the disc of the spread around the point the player passes.
                double radius = g.spread * sqrt(random.unit());
                // The square root in the radius keeps the points from crowding at the centre: a
                // draw of 0.25 gives half the spread, so a quarter of the points fall in the inner
                // quarter of the area.
                double angle = 2 * M_PI * random.unit();
                e.x = static_cast<float>(px + radius * cos(angle));
                e.y = static_cast<float>(py + radius * sin(angle));
                // Passing at 42 s with the default lead of 10 gives 32; passing at 4 s gives 0, so
                // the entity is there from the start.
                e.appearAt = passing > g.lead ? passing - g.lead : 0;
            }
            scenario->entities.push_back(e);
        }
    }
    return true;
}

bool loadScenario(const std::string& path, Scenario* scenario, std::string* error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = path + ": " + (errno == ENOENT ? "no such file" : strerror(errno));
        return false;
    }
    // On some systems fopen succeeds on a folder and only the read fails, so the folder is caught
    // here with a clearer message.
    if (S_ISDIR(info.st_mode)) {
        *error = path + " is a folder; give a scenario file (a .scn file) in it";
        return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot read the file: " + strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    // fread gives 0 at the end of the file and on an error alike, and only ferror tells them
    // apart. It must be asked before fclose ends the stream.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        *error = path + ": cannot read the file";
        return false;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = path + " is empty; a scenario needs at least a 'duration' line";
        return false;
    }
    // Text has no control characters but the spacing ones; a binary file soon shows one.
    bool binary = false;
    for (unsigned char c : text)
        binary = binary || (c < 0x20 && !strchr("\t\n\v\f\r", c)) || c == 0x7f;
    if (binary) {
        *error = path + " is not a scenario: it holds binary data, and a scenario is plain text";
        return false;
    }
    return parseScenario(text, path, scenario, error);
}

void playerPositionAt(const Scenario& scenario, double time, float* x, float* y) {
    const std::vector<Waypoint>& path = scenario.path;
    *x = *y = 0;
    if (path.empty()) return;
    if (time <= path.front().time) {
        *x = path.front().x;
        *y = path.front().y;
        return;
    }
    for (size_t i = 1; i < path.size(); ++i) {
        // The waypoint before this one is not later than time, so the divisor is above 0 even
        // where two waypoints share a time. From x 0 at 10 s to x 50 at 20 s, time 14 gives f 0.4
        // and x 20.
        if (time < path[i].time) {
            double f = (time - path[i - 1].time) / (path[i].time - path[i - 1].time);
            *x = static_cast<float>(path[i - 1].x + (path[i].x - path[i - 1].x) * f);
            *y = static_cast<float>(path[i - 1].y + (path[i].y - path[i - 1].y) * f);
            return;
        }
    }
    *x = path.back().x;
    *y = path.back().y;
}

double frameRateAt(const Scenario& scenario, double time) {
    const std::vector<FrameRatePoint>& points = scenario.frameRate;
    if (points.empty()) return 60;
    if (time <= points.front().time) return points.front().fps;
    for (size_t i = 1; i < points.size(); ++i) {
        if (time < points[i].time) {
            // Works as in playerPositionAt: from 60 fps at 0 s to 30 fps at 10 s, the rate at 5 s
            // is 45.
            double f = (time - points[i - 1].time) / (points[i].time - points[i - 1].time);
            return points[i - 1].fps + (points[i].fps - points[i - 1].fps) * f;
        }
    }
    return points.back().fps;
}

// Where phases overlap, the first in the list wins. The pointer given out is valid only while the
// vector stays unchanged, and which is left untouched when no phase matches.
bool inPhase(const std::vector<Phase>& phases, double time, const Phase** which) {
    for (const Phase& phase : phases) {
        if (time >= phase.from && time < phase.to) {
            if (which) *which = &phase;
            return true;
        }
    }
    return false;
}

} // namespace tarrowsim
