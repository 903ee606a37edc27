// The scenario format's parser and the profile functions over a parsed scenario.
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
    for (int i = 0; i < sim::thingKindCount; ++i) {
        ThingKind k = static_cast<ThingKind>(i);
        if (k == ThingKind::PlayersHorse || key != sim::thingKey(k)) continue;
        *kind = k;
        return true;
    }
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

int32_t milliseconds(double seconds) {
    return static_cast<int32_t>(llround(seconds * 1000));
}

// splitmix64: the same scenario and seed give the same world on every machine.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; } // [0, 1)
};

// A generator line, expanded once the whole file (and so the whole path) is read.
struct Generator {
    int line;
    bool alongPath;
    ThingKind kind;
    int count;
    double x1, y1, x2, y2; // scatter: the rectangle
    double spread, lead;   // along-path
    double appearAt;
    bool excluded;
};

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

    bool fail(const std::string& why) {
        *error = name + ":" + std::to_string(line) + ": " + why;
        return false;
    }
};

} // namespace

bool parseScenario(const std::string& text, const std::string& name, Scenario* scenario, std::string* error) {
    *scenario = Scenario{};
    size_t folder = name.find_last_of("/\\"); // a Windows path too
    std::string stem = name.substr(folder == std::string::npos ? 0 : folder + 1);
    scenario->name = stem.substr(0, stem.rfind('.'));
    Parser p{name, 0, error};
    std::vector<Generator> generators;
    bool sawDuration = false;

    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        ++p.line;
        std::string content = raw.substr(0, raw.find('#'));
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const std::string& key = w[0];

        // The fixed values of the line, as numbers, after `skip` words that are not numbers.
        auto numbers = [&](size_t from, size_t count, double* out) {
            if (w.size() < from + count)
                return p.fail(quoted(key, "' needs ") + std::to_string(count) + " numbers");
            for (size_t i = 0; i < count; ++i)
                if (!number(w[from + i], &out[i]))
                    return p.fail(quoted(shown(w[from + i]), "' is not a number"));
            return true;
        };
        auto noMore = [&](size_t used) {
            return w.size() == used ? true : p.fail("unexpected " + quoted(shown(w[used]), "'"));
        };
        // Trailing options of the entity lines: "at SECONDS", "lead SECONDS", "excluded".
        auto options = [&](size_t from, double* at, double* lead, bool* excluded) {
            for (size_t i = from; i < w.size(); ++i) {
                if (w[i] == "excluded") {
                    *excluded = true;
                } else if ((w[i] == "at" && at) || (w[i] == "lead" && lead)) {
                    double value;
                    if (i + 1 >= w.size() || !number(w[i + 1], &value) || value < 0)
                        return p.fail(quoted(w[i], "' needs a time in seconds, 0 or more"));
                    *(w[i] == "at" ? at : lead) = value;
                    ++i;
                } else {
                    return p.fail("unexpected " + quoted(shown(w[i]), "'"));
                }
            }
            return true;
        };

        double v[6];
        if (key == "duration") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (v[0] <= 0 || v[0] > 24 * 3600)
                return p.fail("the duration must be above 0 and at most a day");
            scenario->duration = v[0];
            sawDuration = true;
        } else if (key == "seed") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            scenario->seed = static_cast<uint64_t>(llabs(static_cast<long long>(v[0])));
        } else if (key == "map-at") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (v[0] < 0) return p.fail("the map's moment must be 0 or later");
            scenario->mapAt = v[0];
        } else if (key == "map-area") {
            if (!numbers(1, 4, v) || !noMore(5)) return false;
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
            for (char& c : townName)
                if (c == '_') c = ' ';
            scenario->towns.push_back(
                {townName, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
        } else if (key == "path") {
            if (!numbers(1, 3, v) || !noMore(4)) return false;
            if (!scenario->path.empty() && v[0] < scenario->path.back().time)
                return p.fail("path times must not go back");
            scenario->path.push_back({v[0], static_cast<float>(v[1]), static_cast<float>(v[2])});
        } else if (key == "fps") {
            if (!numbers(1, 2, v) || !noMore(3)) return false;
            if (v[1] < 1 || v[1] > 1000) return p.fail("a frame rate must be from 1 to 1000");
            if (!scenario->frameRate.empty() && v[0] < scenario->frameRate.back().time)
                return p.fail("fps times must not go back");
            scenario->frameRate.push_back({v[0], v[1]});
        } else if (key == "loading" || key == "guard") {
            if (!numbers(1, 2, v)) return false;
            bool paused = false;
            if (key == "guard" && w.size() == 4 && w[3] == "paused") {
                paused = true;
            } else if (!noMore(3)) {
                return false;
            }
            if (v[1] < v[0]) return p.fail("a phase must not end before it starts");
            sim::Phase phase{milliseconds(v[0]), milliseconds(v[1])};
            phase.loading = key == "loading";
            phase.guard = key == "guard";
            phase.readiness = paused;
            scenario->phases.push_back(phase);
        } else if (key == "title") {
            size_t at = content.find("title") + 5;
            size_t from = content.find_first_not_of(" \t", at), to = content.find_last_not_of(" \t\r");
            scenario->title = from == std::string::npos ? "" : content.substr(from, to + 1 - from);
        } else if (key == "stream-in") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (v[0] < 0) return p.fail("the stream-in distance must be 0 or more");
            scenario->streamIn = static_cast<float>(v[0]);
        } else if (key == "players-horse") {
            if (w.size() > 2 || (w.size() == 2 && w[1] != "held"))
                return p.fail("'players-horse' takes nothing but 'held'");
            scenario->playersHorse = true;
            scenario->playersHorseHeld = w.size() == 2;
        } else if (key == "probe") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (!scenario->probesAt.empty() && v[0] < scenario->probesAt.back())
                return p.fail("probe times must not go back");
            scenario->probesAt.push_back(v[0]);
        } else if (key == "range-ladder" || key == "add-ladder") {
            bool range = key == "range-ladder";
            const char* first = range ? "town" : "weapon";
            const char* second = range ? "wilderness" : "horse";
            if (w.size() < 2 || (w[1] != first && w[1] != second))
                return p.fail(quoted(key, "' needs ") + first + " or " + second);
            if (!numbers(2, 4, v) || !noMore(6)) return false;
            if (v[2] < 0 || v[3] > 100000 || v[2] != floor(v[2]) || v[3] != floor(v[3]))
                return p.fail("a ladder's distances must be whole numbers from 0 to 100000");
            Ladder& ladder = range ? (w[1] == first ? scenario->townLadder : scenario->wildLadder)
                                   : (w[1] == first ? scenario->weaponAddLadder : scenario->horseAddLadder);
            ladder = Ladder{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<int>(v[2]),
                            static_cast<int>(v[3])};
        } else if (key == "window") {
            if (w.size() < 2) return p.fail("'window' needs a name");
            if (!numbers(2, 2, v) || !noMore(4)) return false;
            if (v[1] < v[0]) return p.fail("a window must not end before it starts");
            scenario->windows.push_back({w[1], milliseconds(v[0]), milliseconds(v[1])});
        } else if (key == "unload") {
            if (!numbers(1, 1, v) || !noMore(2)) return false;
            if (v[0] < 0) return p.fail("the unload's time must be 0 or later");
            scenario->unloadAt = v[0];
        } else if (key == "expect") {
            Claim claim;
            std::string why;
            if (!parseClaim(w, &claim, &why)) return p.fail(why);
            claim.line = p.line;
            scenario->claims.push_back(claim);
        } else if (key == "entity" || key == "scatter" || key == "along-path") {
            ThingKind kind;
            if (w.size() < 2 || !kindFromKey(w[1], &kind))
                return p.fail(
                    quoted(key, "' needs a kind: weapon, corpse, object, landmark, wagon, horse or person"));
            double at = 0, lead = 10;
            bool excluded = false;
            if (key == "entity") {
                Placement placed{kind, 0, 0, 0, false, "", ""};
                if (!numbers(2, 2, v)) return false;
                placed.x = static_cast<float>(v[0]);
                placed.y = static_cast<float>(v[1]);
                // "model NAME" and "place NAME" first; what follows them is read as the other lines'.
                size_t next = 4;
                while (next + 1 < w.size() && (w[next] == "model" || w[next] == "place")) {
                    (w[next] == "model" ? placed.model : placed.place) = w[next + 1];
                    next += 2;
                }
                if (!options(next, &at, nullptr, &excluded)) return false;
                placed.appearAt = at;
                placed.excluded = excluded;
                scenario->placements.push_back(placed);
                continue;
            }
            bool along = key == "along-path";
            size_t fixed = along ? 2 : 5; // COUNT SPREAD, or COUNT X1 Y1 X2 Y2
            if (!numbers(2, fixed, v)) return false;
            if (!options(2 + fixed, along ? nullptr : &at, along ? &lead : nullptr, &excluded)) return false;
            if (v[0] < 0 || v[0] > 100000 || v[0] != floor(v[0]))
                return p.fail("the count must be a whole number from 0 to 100000");
            Generator g{p.line, along, kind, static_cast<int>(v[0]), 0, 0, 0, 0, 0, lead, at, excluded};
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
            return p.fail("unknown keyword " + quoted(shown(key), "'"));
        }
    }
    if (!sawDuration) {
        p.line = 0;
        return p.fail("no 'duration' line");
    }

    Random random{scenario->seed};
    for (const Generator& g : generators) {
        for (int i = 0; i < g.count; ++i) {
            Placement e{g.kind, 0, 0, g.appearAt, g.excluded, "", ""};
            if (!g.alongPath) {
                e.x = static_cast<float>(g.x1 + (g.x2 - g.x1) * random.unit());
                e.y = static_cast<float>(g.y1 + (g.y2 - g.y1) * random.unit());
            } else {
                if (scenario->path.empty()) {
                    p.line = g.line;
                    return p.fail("'along-path' needs a path");
                }
                double first = scenario->path.front().time > 0 ? scenario->path.front().time : 0;
                double last = scenario->path.back().time < scenario->duration ? scenario->path.back().time
                                                                              : scenario->duration;
                double passing = first + (last > first ? last - first : 0) * random.unit();
                Vector3 point = sim::pathPosition(scenario->path, passing);
                float px = point.x, py = point.y;
                // Uniform over the disc of the spread around the point the player passes.
                double radius = g.spread * sqrt(random.unit());
                double angle = 2 * pi * random.unit();
                e.x = static_cast<float>(px + radius * cos(angle));
                e.y = static_cast<float>(py + radius * sin(angle));
                e.appearAt = passing > g.lead ? passing - g.lead : 0;
            }
            scenario->placements.push_back(e);
        }
    }
    return true;
}

double frameRateAt(const Scenario& scenario, double time) {
    const std::vector<FrameRatePoint>& points = scenario.frameRate;
    if (points.empty()) return 60;
    if (time <= points.front().time) return points.front().fps;
    for (size_t i = 1; i < points.size(); ++i) {
        if (time < points[i].time) {
            double f = (time - points[i - 1].time) / (points[i].time - points[i - 1].time);
            return points[i - 1].fps + (points[i].fps - points[i - 1].fps) * f;
        }
    }
    return points.back().fps;
}

const char* builtInScenario(const char* name) {
    for (int i = 0; i < builtInScenarioCount; ++i)
        if (strcmp(builtInScenarios[i].name, name) == 0) return builtInScenarios[i].text;
    return nullptr;
}

} // namespace player
