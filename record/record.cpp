/*
 * Reads the text of a record from disk, turns it into a Record and words for a person what was
 * damaged in it. parse picks a reader for each line by its prefix; a line that cannot be read is
 * counted and the rest still goes on. damageLines then makes sentences of the flags and counters.
 * parse does not set tooLong: readFile reports it separately, so the caller must carry it into the
 * Record before asking for damageLines.
 */
#include "record.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace record {

const char* const categoryNames[categoryCount] = {"objects", "weapons", "corpses", "vehicles", "horses"};

namespace {

bool wholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    // Twenty characters hold the longest 64-bit number, the lowest one with its minus sign.
    if (text.empty() || text.size() > 20) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long read = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || read < low || read > high) return false;
    *value = read;
    return true;
}

// Empty parts are kept: "a,,b" gives three, and an empty text gives one empty part. The result
// therefore has at least one element, which parse relies on when it calls back().
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// "31gln*10": the count, its marks in order, then the span.
bool readSecond(const std::string& text, Second* second) {
    size_t digits = 0;
    while (digits < text.size() &&
           (isdigit(static_cast<unsigned char>(text[digits])) || (digits == 0 && text[0] == '-')))
        ++digits;
    // A leading minus is taken into the digits only for the range check to refuse it, since a
    // count starts at 0.
    int64_t count;
    if (!wholeNumber(text.substr(0, digits), 0, INT32_MAX, &count)) return false;
    second->count = static_cast<int32_t>(count);
    size_t at = digits;
    const char marks[] = "gln";
    bool* flags[] = {&second->good, &second->loading, &second->notReady};
    // One pass in the fixed order g, l, n, each at most once. "31gln*10" sets all three flags and
    // stops at the star; in "31ng" the g is left over and the item is refused.
    for (int m = 0; m < 3; ++m)
        if (at < text.size() && text[at] == marks[m]) {
            *flags[m] = true;
            ++at;
        }
    if (at == text.size()) return true;
    if (text[at] != '*') return false;
    // A span of 1 must not be written out: it is refused, and an item without a star leaves
    // elapsed at its initial value.
    int64_t elapsed;
    if (!wholeNumber(text.substr(at + 1), INT64_MIN / 2, INT64_MAX / 2, &elapsed) || elapsed == 1)
        return false;
    second->elapsed = elapsed;
    return true;
}

// Both numbers are read before either is stored, so a bad pair leaves the outputs untouched.
bool readPair(const std::string& text, int* low, int* end) {
    std::vector<std::string> parts = split(text, ',');
    int64_t a, b;
    if (parts.size() != 2 || !wholeNumber(parts[0], INT32_MIN, INT32_MAX, &a) ||
        !wholeNumber(parts[1], INT32_MIN, INT32_MAX, &b))
        return false;
    *low = static_cast<int>(a);
    *end = static_cast<int>(b);
    return true;
}

// Needs exactly one number for each category. A failure may leave the first counts filled in;
// parse then drops the whole minute.
bool readCounts(const std::string& text, int64_t* counts) {
    std::vector<std::string> parts = split(text, ',');
    if (parts.size() != categoryCount) return false;
    for (int c = 0; c < categoryCount; ++c)
        if (!wholeNumber(parts[c], 0, UINT32_MAX, &counts[c])) return false;
    return true;
}

// A minute line: the six fields of format 1 in their order; a newer format may add more after them.
bool readMinute(const std::string& line, bool newer, Minute* minute) {
    std::vector<std::string> fields = split(line, ' ');
    const char* const names[] = {"minute", "fps", "at", "town", "wild", "holds", "releases"};
    if (fields.size() < 7 || (fields.size() > 7 && !newer)) return false;
    // Each field must be its name, an equals sign and a value, in this order. The name is cut off
    // in place, so "town=3,8" becomes "3,8" for the readers below.
    for (int f = 0; f < 7; ++f) {
        size_t length = strlen(names[f]);
        if (fields[f].compare(0, length, names[f]) != 0 || fields[f].size() <= length ||
            fields[f][length] != '=')
            return false;
        fields[f].erase(0, length + 1);
    }
    int64_t number, at;
    // Half the 64-bit range on either side, so that the difference of two such times still fits in
    // 64 bits.
    if (!wholeNumber(fields[0], 1, INT32_MAX, &number) ||
        !wholeNumber(fields[2], INT64_MIN / 2, INT64_MAX / 2, &at))
        return false;
    minute->number = static_cast<int>(number);
    minute->at = at;
    for (const std::string& item : split(fields[1], ',')) {
        Second second;
        if (!readSecond(item, &second)) return false;
        minute->seconds.push_back(second);
    }
    return readPair(fields[3], &minute->townLowest, &minute->townEnd) &&
           readPair(fields[4], &minute->wildLowest, &minute->wildEnd) &&
           readCounts(fields[5], minute->holds) && readCounts(fields[6], minute->releases);
}

// compare clamps to the text's length, so a text shorter than the prefix simply does not match.
bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

} // namespace

Record parse(const std::string& text) {
    Record record;
    if (text.empty()) {
        record.empty = true;
        return record;
    }
    std::vector<std::string> lines = split(text, '\n');
    // A finished last line ends in a newline, which leaves an empty part behind it. Anything else
    // there is a line broken off, and it is dropped rather than half read.
    if (lines.back().empty()) {
        lines.pop_back();
    } else {
        record.cutShort = true;
        lines.pop_back(); // what the game did not finish writing
    }
    // readFile opens in binary mode, so Windows line ends arrive with their carriage return.
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();

    int64_t format;
    if (lines.empty() || !startsWith(lines[0], "tarrow-record ") ||
        !wholeNumber(lines[0].substr(14), 1, INT32_MAX, &format)) {
        // A file that breaks off inside its very first line still counts as a record, cut short,
        // with no format read.
        if (lines.empty() && record.cutShort && startsWith(text, "tarrow-record")) record.isRecord = true;
        return record;
    }
    record.isRecord = true;
    record.format = static_cast<int>(format);
    record.newerFormat = format > knownFormat;

    // Counts the line and remembers the first one, numbered from 1 as an editor shows it.
    auto garbled = [&](size_t index) {
        if (record.garbledLines++ == 0) record.firstGarbledLine = static_cast<int>(index) + 1;
    };
    // The branches are tried in order, and some take only the first line of their kind. A second
    // "started" line falls through to the end, where it is unknown in a newer format and garbled
    // in a known one.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (startsWith(line, "minute=")) {
            Minute minute;
            if (readMinute(line, record.newerFormat, &minute)) {
                record.minutes.push_back(std::move(minute));
            } else {
                garbled(i);
            }
        } else if (startsWith(line, "tarrow ") && record.tarrowVersion.empty()) {
            record.tarrowVersion = line.substr(7);
        } else if (startsWith(line, "started ") && !record.hasStart) {
            std::string rest = line.substr(8);
            size_t space = rest.find(' ');
            int64_t at;
            if (wholeNumber(rest.substr(0, space), INT64_MIN / 2, INT64_MAX / 2, &at)) {
                record.hasStart = true;
                record.started = at;
                record.startedText = space == std::string::npos ? "" : rest.substr(space + 1);
            } else {
                garbled(i);
            }
        } else if (startsWith(line, "settings-file ")) {
            std::string state = line.substr(14);
            if (state == "present" || state == "absent" || state == "unreadable") {
                record.settingsFile = state;
            } else {
                garbled(i);
            }
        } else if (startsWith(line, "settings ") && record.settings.empty()) {
            bool whole = true;
            // Good pairs are kept even beside bad ones: "a=1 b c=3" stores a and c, and the line
            // counts as garbled once.
            for (const std::string& item : split(line.substr(9), ' ')) {
                size_t equals = item.find('=');
                int64_t value;
                if (equals == std::string::npos || equals == 0 ||
                    !wholeNumber(item.substr(equals + 1), INT32_MIN, INT32_MAX, &value)) {
                    whole = false;
                    continue;
                }
                record.settings.push_back(Setting{item.substr(0, equals), static_cast<int32_t>(value)});
            }
            if (!whole) garbled(i);
        } else if (startsWith(line, "capped:")) {
            record.capped = true;
        } else if (startsWith(line, "tarrow-record")) {
            // A header after the first line means that another record was begun in the same file.
            // Its lines are still read like the others.
            ++record.otherHeaders;
        } else if (record.newerFormat) {
            ++record.unknownLines;
        } else {
            garbled(i);
        }
    }
    return record;
}

bool readFile(const std::string& path, std::string* text, bool* tooLong, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = strerror(errno);
        return false;
    }
    text->clear();
    *tooLong = false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        // A file of exactly readLimit bytes is not too long; only a further byte sets the flag,
        // and the text then holds just the first readLimit bytes.
        size_t room = readLimit - text->size();
        if (got > room) {
            text->append(buffer, room);
            *tooLong = true;
            break;
        }
        text->append(buffer, got);
    }
    fclose(file);
    return true;
}

// The first setting with the key wins, and value is left alone when there is none.
bool settingValue(const Record& record, const char* key, int32_t* value) {
    for (const Setting& setting : record.settings)
        if (setting.key == key) {
            *value = setting.value;
            return true;
        }
    return false;
}

// One sentence for each kind of damage, in a fixed order; an undamaged record gives an empty list.
std::vector<std::string> damageLines(const Record& game, const char* reader, const char* newerReader) {
    std::vector<std::string> lines;
    char text[512];
    if (game.newerFormat) {
        snprintf(
            text, sizeof text,
            "The record is of format %d, newer than %s knows (%d): it shows what it can read. A newer %s "
            "reads it all.",
            game.format, reader, knownFormat, newerReader);
        lines.push_back(text);
    }
    if (game.otherHeaders > 0)
        lines.push_back(
            "Another copy of Tarrow began a record in this file too: KelmTarrow.asi may be installed "
            "twice (see \"When Tarrow seems not to load\"). Only the first copy's lines are shown.");
    if (game.garbledLines > 0) {
        snprintf(text, sizeof text,
                 "%d line%s of the record could not be read (the first is line %d); %s left out.",
                 game.garbledLines, game.garbledLines == 1 ? "" : "s", game.firstGarbledLine,
                 game.garbledLines == 1 ? "it is" : "they are");
        lines.push_back(text);
    }
    if (game.cutShort)
        lines.push_back(
            "The record ends in the middle of a line: the game stopped while Tarrow was writing it "
            "(a crash, or the power). Everything above that line is complete.");
    if (game.capped)
        lines.push_back("The record reached its limit of 1 MiB, so the rest of that game is not in it.");
    if (game.tooLong) {
        snprintf(text, sizeof text,
                 "The file is larger than a record can be: only its first %d MiB were read.",
                 static_cast<int>(readLimit >> 20));
        lines.push_back(text);
    }
    return lines;
}

} // namespace record
