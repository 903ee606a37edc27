/*
 * Builds the "Your last game" text by reading a record, summing it up and replaying it under other
 * settings. lastGameSection reads and parses the record, and ends early with a short explanation
 * if there is no usable record or no whole minute of play. Otherwise figuresOf reduces the minutes
 * to totals, and replayWith supplies the comparisons that decide whether the frame rate explains
 * why little was kept. A table tied to the settings at compile time gives the words and setting
 * keys for each category. The caller must already be in the settings file's folder, because the
 * default record is opened by a relative name. withLastGame then puts the finished section into
 * the report.
 */
#include "last_game.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "core/tracker_counts.h"
#include "record/record.h"
#include "record/replay.h"

#ifndef TARROW_VERSION
#error "TARROW_VERSION: the build gives the project's version"
#endif

namespace tarrowcheck {

namespace {

const char recordName[] = "KelmTarrow.log";
// Made and removed again by noRecord, to learn whether the current folder can be written to.
const char probeName[] = "KelmTarrow-check-probe.tmp";
// The settings table's row of a field, found at compile time (-1 when the table lacks it).
consteval int rowOf(bool SharedState::*flag) {
    for (int row = 0; row < settingCount; ++row)
        if (settings[row].flag == flag) return row;
    return -1;
}
// The same lookup for settings that hold a number; the type of the member pointer picks the
// overload.
consteval int rowOf(int32_t SharedState::*value) {
    for (int row = 0; row < settingCount; ++row)
        if (settings[row].value == value) return row;
    return -1;
}

// The record's categories, in its order: the rows of the setting that switches each and of the one
// that says how near a new one is taken into keeping, and the words for it.
struct Category {
    TrackedCategory category;
    // Indexes into settings, not pointers. The assertion below the table rejects a -1 in either,
    // so the accessors can index without a check.
    int flagRow, addRangeRow;
    const char* words;
    const Setting& flag() const { return settings[flagRow]; }
    const Setting& addRange() const { return settings[addRangeRow]; }
};
// Four categories share addRange; living horses have a range setting of their own, which is why
// each row names its range.
constexpr Category categories[] = {
    {TrackedObjects, rowOf(&SharedState::trackObjects), rowOf(&SharedState::addRange), "loose objects"},
    {TrackedWeapons, rowOf(&SharedState::trackWeapons), rowOf(&SharedState::addRange), "dropped weapons"},
    {TrackedCorpses, rowOf(&SharedState::trackCorpses), rowOf(&SharedState::addRange), "bodies"},
    {TrackedVehicles, rowOf(&SharedState::trackVehicles), rowOf(&SharedState::addRange), "vehicles"},
    {TrackedHorses, rowOf(&SharedState::trackLivingHorses), rowOf(&SharedState::horseAddRange),
     "living horses"},
};
// The record's arrays are sized by record::categoryCount and the table's enum is counted by
// trackedCategoryCount, so a category added to only one of them stops the build here.
static_assert(std::size(categories) == record::categoryCount &&
              record::categoryCount == trackedCategoryCount);
// Requires that row c holds category c, since category.category is used later as an index into the
// holds and releases summed by figuresOf. A swapped pair of rows would otherwise print one
// category's totals under another's words.
consteval bool inRecordOrderWithTheirRows() {
    for (int c = 0; c < record::categoryCount; ++c)
        if (categories[c].category != c || categories[c].flagRow < 0 || categories[c].addRangeRow < 0)
            return false;
    return true;
}
static_assert(inRecordOrderWithTheirRows());
// A row of -1 is outside the table, which does not compile.
constexpr const Setting& lowestFps = settings[rowOf(&SharedState::lowestAcceptableFps)];
constexpr const Setting& governor = settings[rowOf(&SharedState::governorEnabled)];
// The frame rate is the cause when the share of the time in which new things could be kept falls
// this far short of the best the game's frame rate allows (the share with every count good: a good
// verdict lapses after 5 s until the next one); a value within closeToBest of the best would do.
constexpr double poorShortfall = 0.1;
// Smaller than poorShortfall, so a suggested value has to do clearly better than one that is
// merely not blamed. With a best of 0.95, a share below 0.85 is blamed, and a suggestion must
// reach 0.92.
constexpr double closeToBest = 0.03;

// The attribute has the compiler check the arguments against the pattern, so a std::string must be
// passed through c_str() and an int64_t cast to match its conversion.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // vsnprintf cuts the text at 511 characters and still ends it with a NUL, so a longer sentence
    // loses its tail. Lists of unknown length are joined outside this function for that reason to
    // hold.
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

std::string duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes 60 and prints as "1 min 0 s", never "60
    // s". From an hour up the seconds are dropped: 3725 gives "1 h 2 min".
    long total = lround(seconds);
    if (total < 60) return format("%ld s", total);
    if (total < 3600) return format("%ld min %ld s", total / 60, total % 60);
    return format("%ld h %ld min", total / 3600, total % 3600 / 60);
}

int percent(double share) {
    // Rounds to the nearest whole percent, halves upwards: 0.125 gives 13.
    return static_cast<int>(floor(100 * share + 0.5));
}

// The text wrapped at 78 columns, each paragraph's later lines indented by four spaces.
void paragraph(std::string* out, const std::string& text) {
    const size_t width = 78;
    size_t from = 0, column = 0;
    std::string line;
    while (from < text.size()) {
        size_t space = text.find(' ', from);
        std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
        from = space == std::string::npos ? text.size() : space + 1;
        // The 1 is the space before the word. At column 75 a two-letter word ends at 78 and fits,
        // while a three-letter word would reach 79 and moves down. A word wider than the line is
        // not broken; it overruns. Widths are counted in bytes.
        if (column > 0 && column + 1 + word.size() > width) {
            *out += line + "\n";
            line = "    ";
            column = 4;
        } else if (column > 0) {
            line += " ";
            ++column;
        }
        line += word;
        column += word.size();
    }
    *out += line + "\n";
}

int32_t valueNow(const Report& report, const char* key, int32_t otherwise) {
    for (const Row& row : report.rows)
        if (strcmp(row.setting->key, key) == 0) return row.read;
    // The caller passes the recorded value as the fallback, so a key that the report lacks does
    // not show up as changed.
    return otherwise;
}

// The game replayed with one of its values changed.
record::Replay replayWith(const record::Record& game, const char* key, int32_t value) {
    // Works on a copy, so the same game can be replayed again and again with different values.
    std::vector<record::Setting> values = game.settings;
    bool found = false;
    for (record::Setting& setting : values)
        if (setting.key == key) {
            setting.value = value;
            found = true;
        }
    // A record that lacks the key gets it added, so that the changed value still reaches the
    // replay.
    if (!found) values.push_back(record::Setting{key, value});
    return record::replay(game, values);
}

struct Figures {
    int32_t low = 0, typical = 0, high = 0; // the 10th percentile, the median, the 90th
    int evaluated = 0, good = 0;            // seconds outside loading, and those judged good
    double ran = 0, longestPoor = 0, loading = 0;
    int loadingScreens = 0;
    int64_t holds[record::categoryCount] = {}, releases[record::categoryCount] = {};
};

Figures figuresOf(const record::Record& game) {
    Figures f;
    std::vector<int32_t> counts;
    // Declared outside the minute loop, as inLoading is, so that a poor stretch or a loading
    // screen that crosses a minute boundary counts as one.
    double poor = 0;
    bool inLoading = false;
    for (const record::Minute& minute : game.minutes) {
        for (int c = 0; c < record::categoryCount; ++c) {
            f.holds[c] += minute.holds[c];
            f.releases[c] += minute.releases[c];
        }
        for (const record::Second& second : minute.seconds) {
            // An entry may cover more than one second. One with no elapsed time counts as 1, so
            // each entry adds to the running time.
            double span = second.elapsed > 0 ? static_cast<double>(second.elapsed) : 1;
            f.ran += span;
            if (second.loading) {
                // Counts only the change into loading: five loading entries in a row are one
                // screen.
                if (!inLoading) ++f.loadingScreens;
                inLoading = true;
                f.loading += span;
                // Loading entries stay out of the percentiles and the good share. They also leave
                // poor as it is, so 3 s poor, a loading screen and 4 s poor make a stretch of 7 s,
                // without the loading time.
                continue;
            }
            inLoading = false;
            counts.push_back(second.count);
            ++f.evaluated;
            if (second.good) {
                ++f.good;
                poor = 0;
            } else {
                poor += span;
                f.longestPoor = std::max(f.longestPoor, poor);
            }
        }
    }
    if (!counts.empty()) {
        std::sort(counts.begin(), counts.end());
        auto at = [&](double q) {
            // The index is rounded down and cannot pass the last element. With 60 counts, 0.1, 0.5
            // and 0.9 pick the sorted elements 5, 29 and 53. The caller makes sure that counts is
            // not empty, as size() - 1 would wrap round.
            return counts[static_cast<size_t>(q * static_cast<double>(counts.size() - 1))];
        };
        f.low = at(0.1);
        f.typical = at(0.5);
        f.high = at(0.9);
    }
    return f;
}

// What the record could not give, a line each: the version first, which a newer format goes with.
std::vector<std::string> damage(const record::Record& game) {
    std::vector<std::string> lines;
    if (!game.tarrowVersion.empty() && game.tarrowVersion != TARROW_VERSION)
        lines.push_back("The record was written by Tarrow " + game.tarrowVersion +
                        "; this check is of Tarrow " + TARROW_VERSION + ".");
    for (std::string& line : record::damageLines(game, "this check", "KelmTarrow-check.exe"))
        lines.push_back(std::move(line));
    return lines;
}

std::string noRecord(const std::string& shown) {
    std::string text =
        "There is no " + shown +
        " here. Either Tarrow has not run in this folder since it was installed, or the game did not load it "
        "(see \"When Tarrow seems not to load\"), or it could not write in this folder.";
    // Whether the folder takes a new file, as Tarrow's record would need.
    FILE* probe = fopen(probeName, "wb");
    if (probe == nullptr) {
        text += " This folder takes no new file (it is read-only, or the disk is full), so Tarrow cannot "
                "write its record here either; it plays on without one.";
    } else {
        fclose(probe);
        remove(probeName);
        text +=
            " This folder takes new files, so a Tarrow that ran here would have left its record: start the "
            "game once, and run the check again.";
    }
    return text;
}

} // namespace

std::string lastGameSection(const std::string& recordPath, const Report& report) {
    std::string out = "Your last game\n--------------\n";
    std::string shown = recordPath.empty() ? std::string(recordName) : recordPath;
    std::string text, why;
    bool tooLong = false;
    if (!record::readFile(recordPath.empty() ? recordName : recordPath, &text, &tooLong, &why)) {
        // The longer explanation, with its test of the folder, fits only the default record when
        // it is missing. A record named by the player, or one that exists but cannot be opened,
        // gets the reason from readFile instead.
        paragraph(&out, recordPath.empty() && pathKind(recordName) == PathKind::Missing
                            ? noRecord(shown)
                            : "Cannot read " + shown + " (" + why + "): another program may hold it open.");
        return out;
    }
    record::Record game = record::parse(text);
    // parse sees only the text, so the flag from readFile is carried over by hand, before damage()
    // is given the record.
    game.tooLong = tooLong;
    if (game.empty) {
        paragraph(&out, shown +
                            " is empty: Tarrow made it when the game loaded but could not write its first "
                            "line (the disk may be full).");
        return out;
    }
    if (!game.isRecord) {
        paragraph(&out, shown + " is not a record of Tarrow's: its first line is not \"tarrow-record\".");
        return out;
    }
    for (const std::string& line : damage(game))
        paragraph(&out, line);

    Figures f = figuresOf(game);
    if (game.hasStart)
        paragraph(&out, "Tarrow last started on " + game.startedText +
                            (game.minutes.empty() ? "."
                                                  : ", and ran for " + duration(f.ran) +
                                                        " (the record's last whole minute)."));
    if (game.settingsFile == "absent")
        paragraph(&out, "There was no KelmTarrow.ini then, so it used every default.");
    if (game.settingsFile == "unreadable")
        paragraph(&out, "Another program held KelmTarrow.ini open then, so it used every default.");
    std::vector<std::string> changed;
    for (const record::Setting& setting : game.settings) {
        // Compares what the game read then with what the file gives now, since the diagnosis below
        // rests on the recorded values.
        int32_t now = valueNow(report, setting.key.c_str(), setting.value);
        if (now != setting.value)
            changed.push_back(format("%s=%d then, %d in the file now", setting.key.c_str(),
                                     static_cast<int>(setting.value), static_cast<int>(now)));
    }
    if (game.settings.empty()) {
        paragraph(&out, "The record does not say which values it read.");
    } else if (changed.empty()) {
        paragraph(&out, "It used the values in the table above.");
    } else {
        std::string list;
        for (const std::string& c : changed)
            list += (list.empty() ? "" : "; ") + c;
        paragraph(&out, "It read other values than the file gives now: " + list +
                            ". Restart the game for the change to count.");
    }
    if (game.minutes.empty()) {
        paragraph(&out, "It ran for less than a minute, so there is no minute of play to show.");
        return out;
    }

    // Preset to the table's default, for a record that does not give the value; governorOn is
    // treated likewise.
    int32_t lowest = lowestFps.defaultValue, track = 1;
    record::settingValue(game, lowestFps.key, &lowest);
    int32_t governorOn = governor.defaultValue;
    record::settingValue(game, governor.key, &governorOn);
    // If every recorded second was loading, the frame rates stay 0, and the test of evaluated
    // avoids a division by zero.
    paragraph(&out,
              format("The frame rate as Tarrow counted it: typically %d fps, from %d to %d in most seconds "
                     "(the 10th to the 90th percentile). Judged good (above %s=%d): %d%% "
                     "of the seconds; the longest poor stretch lasted %s.",
                     f.typical, f.low, f.high, lowestFps.key, static_cast<int>(lowest),
                     f.evaluated > 0 ? percent(static_cast<double>(f.good) / f.evaluated) : 0,
                     duration(f.longestPoor).c_str()));
    paragraph(&out, f.loadingScreens == 0 ? std::string("No loading screen.")
                                          : format("Loading screens: %d, %s in all.", f.loadingScreens,
                                                   duration(f.loading).c_str()));
    std::string kept;
    for (const Category& category : categories)
        kept += format("%s%s %lld kept, %lld handed back", kept.empty() ? "" : "; ", category.words,
                       static_cast<long long>(f.holds[category.category]),
                       static_cast<long long>(f.releases[category.category]));
    paragraph(&out, "Kept and handed back: " + kept + ".");

    double share = record::replay(game, game.settings).keepingShare;
    // A threshold of 0 stands for the best case, with the same counts and the other settings as
    // played. Comparing with it, not with 100%, leaves out whatever share is lost for other
    // reasons.
    double best = replayWith(game, lowestFps.key, 0).keepingShare;
    // With the governor off the frame rate is not blamed, however low the share.
    bool frameRateCause = governorOn != 0 && share < best - poorShortfall;
    if (frameRateCause) {
        // The highest value below the one played that comes close to the best.
        int32_t from = 0, to = lowest - 1, found = -1;
        double foundShare = 0;
        while (from <= to) {
            int32_t mid = from + (to - from) / 2;
            double s = replayWith(game, lowestFps.key, mid).keepingShare;
            if (s >= best - closeToBest) {
                found = mid;
                foundShare = s;
                // A passing value is remembered and the search goes on above it, so found ends as
                // the highest passing value tried. If nothing higher passes, the search gets down
                // to 0, the value that best was measured with.
                from = mid + 1;
            } else {
                to = mid - 1;
            }
        }
        std::string text = format("Your game ran at %d-%d fps; with %s=%d new things could be "
                                  "kept %d%% of the time, so %s new was kept.",
                                  f.low, f.high, lowestFps.key, static_cast<int>(lowest), percent(share),
                                  share < 0.1 ? "almost nothing" : "little");
        if (found >= 0)
            text +=
                format(" %d would have made it %d%%: set %s=%d in KelmTarrow.ini.", static_cast<int>(found),
                       percent(foundShare), lowestFps.key, static_cast<int>(found));
        paragraph(&out, text);
    }
    for (const Category& category : categories) {
        if (f.holds[category.category] > 0) continue;
        std::string why;
        // The causes are tried from the most certain down: a category switched off is explained by
        // that even if the frame rate was poor too. track keeps its value from one category to the
        // next, so the result of settingValue must be tested before it.
        if (record::settingValue(game, category.flag().key, &track) && track == 0) {
            why = std::string("they were switched off (") + category.flag().key + "=0)";
        } else if (frameRateCause) {
            why = format("the frame rate let Tarrow keep new things only %d%% of the time", percent(share));
        } else {
            // Reached only when neither the switch nor the frame rate explains it. The range
            // starts from the default and is then replaced by the recorded one, so the sentence
            // quotes the value that applied in that game.
            int32_t range = category.addRange().defaultValue;
            record::settingValue(game, category.addRange().key, &range);
            why = format("none came within %s=%d of you", category.addRange().key, static_cast<int>(range));
        }
        paragraph(&out, std::string("No ") + category.words + " were kept: " + why + ".");
    }
    return out;
}

std::string withLastGame(const std::string& reportText, const std::string& section) {
    // The closing paragraph is wrapped with single newlines, so the last blank line in the report
    // is the one before it.
    size_t closing = reportText.rfind("\n\n");
    if (closing == std::string::npos) return reportText + "\n" + section;
    // The second newline of the pair is used twice, to give a blank line on both sides of the
    // section: "A\n\nB\n" becomes "A\n\n", the section, then "\nB\n". This needs a section that
    // ends in a newline, as paragraph() leaves it.
    return reportText.substr(0, closing + 2) + section + reportText.substr(closing + 1);
}

} // namespace tarrowcheck
