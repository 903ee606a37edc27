// Random INI files for comparing our settings reader with Windows' GetPrivateProfileIntA.
//
//   ini_fuzz generate [--seed N] [--count N] DIR
//       writes COUNT files (default 1000) from SEED (default 1): DIR/ini/fNNNNN.ini, the queries for
//       each in DIR/q/fNNNNN.q and DIR/list, the list that ini_probe.exe --list reads
//   ini_fuzz compare --answers FILE DIR
//       asks our reader the same queries (from memory and from the file), compares with the probe's
//       answers in FILE, prints each disagreement and a summary; exits 1 on any disagreement
// A wrong use exits 2.
//
// File k depends only on SEED and k, so a bigger COUNT repeats the smaller run's files first.
#include <errno.h>
#include <getopt.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/shared_state.h"
#include "host/profile_reader.h"

namespace {
// splitmix64: the same sequence on every platform and library. Oddness scales how often names and
// values get bent (0: never), so that some files are tidy and others wild.
struct Random {
    // Each draw moves this on by one step, so adding, dropping or reordering a draw changes what
    // is drawn after it for the same seed.
    uint64_t state;
    // 0 to 3, set by the first draw for the file in generateFiles(); odd() is what reads it.
    unsigned oddness;
};

uint64_t nextRandom(Random* random) {
    uint64_t z = (random->state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A whole number in [0, bound).
size_t below(Random* random, size_t bound) {
    // The bound has to be above zero, as a modulo by zero is undefined; queriesFor() therefore
    // checks its lists for entries before drawing from them.
    return (size_t)(nextRandom(random) % bound);
}

// True with the given chance in percent.
bool chance(Random* random, unsigned percent) {
    return below(random, 100) < percent;
}

// The same, scaled by the file's oddness (2 gives the percent as written).
bool odd(Random* random, unsigned percent) {
    // With 25 percent the limit is 0, 25, 50 or 75 out of 200 for oddness 0 to 3, that is 0, 12.5,
    // 25 or 37.5 percent.
    return below(random, 200) < static_cast<size_t>(percent) * random->oddness;
}

template <size_t N> const char* pick(Random* random, const char* const (&choices)[N]) {
    // An entry that is listed twice comes up twice as often, so repeating one in a table gives it
    // more weight.
    return choices[below(random, N)];
}

// The plugin's settings and the defaults it asks with: settings[] of core/shared_state.h.
const char* const ourSections[] = {"TARROW", "RANGE", "PERFORMANCE"};

// What Windows trims around names and values, and two control characters it does not.
std::string space(Random* random) {
    static const char* const spaces[] = {" ",    " ",    "  ",   "\t",   " \t ",
                                         "\x0b", "\x0c", "\x1a", "\x01", "\x1f"};
    return odd(random, 25) ? pick(random, spaces) : "";
}

std::string repeated(const std::string& chunk, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += chunk;
    return out;
}

// Upper, lower or mixed case, to check that names match ASCII-case-insensitively.
std::string recased(Random* random, std::string name) {
    // 0 flips every letter, so Track becomes tRACK; 1 lowers them all; 2 flips each with an even
    // chance.
    size_t how = below(random, 3);
    for (char& c : name) {
        // Setting bit 32 lowers an ASCII letter, and no other byte lands between a and z that way,
        // so punctuation and bytes above 0x7f stay as they are.
        bool letter = (c | 32) >= 'a' && (c | 32) <= 'z';
        if (letter && (how == 0 || (how == 2 && chance(random, 50)))) c = (char)(c ^ 32);
        if (letter && how == 1) c = (char)(c | 32);
    }
    return name;
}

// Several words hold characters with a meaning in INI files, such as k=v, [S] and ;c, and TARROW2
// extends one of our section names, so a match by prefix would show.
std::string randomName(Random* random) {
    static const char* const words[] = {"S",     "a",   "Key",       "Settings",  "General", "Track",
                                        "Range", "x y", "\xe9t\xe9", "\xc9T\xc9", "k=v",     "[S]",
                                        ";c",    "#c",  "\"q\"",     "0",         "TARROW2", "Track_"};
    std::string name = pick(random, words);
    if (chance(random, 30)) name += pick(random, words);
    if (odd(random, 5)) name += (char)(0x80 + below(random, 0x80));
    return name;
}

// Digits of the given base; sometimes with a digit out of range for it.
std::string digits(Random* random, unsigned base, size_t count) {
    static const char alphabet[] = "0123456789abcdefABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // The alphabet starts with the digits, so a limit of 2, 8 or 10 stays within the base.
        // Hexadecimal takes all 22 characters, because its six letters are there in both cases.
        size_t limit = base == 16 ? 22 : base;
        if (odd(random, 4)) limit = 22;
        out += alphabet[below(random, limit)];
    }
    return out;
}

std::string decimal(Random* random) {
    // Values around the limits of 32-bit and 64-bit numbers: 2147483648 is 2^31, 4294967296 is
    // 2^32 and 18446744073709551616 is 2^64.
    static const char* const edges[] = {
        "0",          "1",          "2147483647",  "2147483648",           "2147483649", "4294967295",
        "4294967296", "4294967297", "99999999999", "18446744073709551616", "100000000"};
    // Of 100 draws about 15 give an edge, 5 a small number behind up to 31 zeros, 5 a run of 25 to
    // 34 digits, 3 nothing at all and 72 an ordinary number, where one in five may reach 14
    // digits.
    size_t kind = below(random, 100);
    if (kind < 15) return pick(random, edges);
    if (kind < 20) return repeated("0", below(random, 32)) + digits(random, 10, 1 + below(random, 3));
    if (kind < 25) return digits(random, 10, 25 + below(random, 10));
    if (kind < 28) return "";
    return digits(random, 10, 1 + below(random, chance(random, 20) ? 14 : 4));
}

// A value: spacing, sign, prefix (hex, octal- and binary-looking), digits, junk, quotes.
std::string value(Random* random) {
    if (odd(random, 5)) return space(random);
    std::string out = space(random);
    static const char* const signs[] = {"-", "-", "-", "+", "+", "+-", "--", "- ", " -", "-+", "-\t"};
    if (odd(random, 20)) out += pick(random, signs);
    static const char* const prefixes[] = {"0x", "0x", "0X", "0b", "0b",   "0B", "0o",   "0o",
                                           "0O", "0",  "0",  "00", "0x0x", "x",  "0b0b", "0h"};
    std::string prefix = odd(random, 25) ? pick(random, prefixes) : "";
    out += prefix;
    // The prefix picks the digits that suit it, so that most numbers are well formed for their
    // apparent base. The longer runs, one in five, can pass 32 bits: 12 hexadecimal digits are 48
    // bits, 40 binary digits are 40. Prefixes not named here, and none at all, are followed by a
    // decimal number.
    if (prefix == "0x" || prefix == "0X")
        out += digits(random, 16, 1 + below(random, chance(random, 20) ? 12 : 8));
    else if (prefix == "0b" || prefix == "0B")
        out += digits(random, 2, 1 + below(random, chance(random, 20) ? 40 : 8));
    else if (prefix == "0o" || prefix == "0O" || prefix == "0")
        out += digits(random, 8, 1 + below(random, chance(random, 20) ? 14 : 4));
    else
        out += decimal(random);
    static const char* const junk[] = {"abc",  ".5", ",000", " 5", "=3",         "x",     "e3",
                                       "%",    "h",  "_1",   "\t", " ; comment", " # no", "\x00 9",
                                       "\xb2", "\"", "'",    "]",  "\x7f",       "0x1",   "-1"};
    if (odd(random, 20)) out += pick(random, junk);
    out += space(random);
    if (odd(random, 10)) {
        static const char* const quotes[] = {"\"\"", "''", "\"\"", "\"", "\"'", "'"};
        std::string pair = pick(random, quotes);
        // The first character goes in front and the rest behind, so a pair encloses the value and
        // a lone quote character opens it without closing.
        out = pair.substr(0, 1) + out + pair.substr(1);
    }
    return out;
}

// One file and the names drawn for it. The names are kept without the spaces around them and
// before the text is encoded, so that queries can ask for them as plain bytes. A key may repeat
// and is not tied to its section.
struct Generated {
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> keys;
};

std::string sectionHeader(Random* random, const std::string& name) {
    std::string line = space(random);
    if (odd(random, 3)) line += "[";
    line += "[" + space(random) + name + space(random);
    // The empty entry leaves the header unclosed; others put text or a second bracket after the
    // name.
    static const char* const closings[] = {"", "]]", "] junk", "] ; note", "]x]", "]\t", "] [X]", "] = 1"};
    line += odd(random, 10) ? pick(random, closings) : "]";
    return line + space(random);
}

std::string keyLine(Random* random, const std::string& key) {
    std::string line = space(random) + key + space(random);
    // The empty entry joins key and value without a separator, so that the line may be no setting
    // at all.
    static const char* const separators[] = {"==", " = ", "", ":", "\t=\t"};
    line += odd(random, 8) ? pick(random, separators) : "=";
    return line + value(random);
}

// One of our keys, usually one of the section's own, sometimes recased.
std::string ourKey(Random* random, const char* section) {
    size_t index;
    // A key from another section is drawn again four times in five and otherwise kept. Some keys
    // thus land under a section that is not theirs, and the loop ends even for a section without
    // settings. A null section takes the first draw.
    do {
        index = below(random, settingCount);
    } while (section && chance(random, 80) && strcmp(settings[index].section, section) != 0);
    std::string key = settings[index].key;
    return odd(random, 10) ? recased(random, key) : key;
}

std::string longLine(Random* random, const char* section) {
    size_t length = 1000 + below(random, chance(random, 20) ? 100000 : 8000);
    switch (below(random, 7)) {
    case 0:
        return ";" + repeated("x", length);
    case 1:
        return repeated("k", length) + "=1";
    case 2:
        return ourKey(random, section) + "=" + repeated(chance(random, 50) ? "7" : " ", length) + "5";
    case 3:
        return repeated(" ", length) + ourKey(random, section) + "=" + value(random);
    case 4:
        // This opens a section that generate() does not record, so the keys that follow it in the
        // block no longer belong to the section they were drawn for.
        return "[" + repeated("S", length) + "]";
    case 5:
        return ourKey(random, section) + "=\"" + repeated("1", length) + "\"";
    default:
        return ourKey(random, section) + "=" + value(random) + repeated(" ", length) + "9";
    }
}

std::string oddBytes(Random* random) {
    std::string line;
    for (size_t i = 1 + below(random, 12); i > 0; --i) {
        unsigned char byte = (unsigned char)below(random, 256);
        if (byte != '\n' && byte != '\r') line += (char)byte;
    }
    return line;
}

std::string lineEnd(Random* random, size_t style) {
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    if (style < 3 && !odd(random, 3)) return ends[style];
    return ends[below(random, 3)];
}

// A line among the settings that is not one: a comment, a blank, a long line or stray bytes.
std::string otherLine(Random* random, const char* section) {
    size_t kind = below(random, 100);
    if (kind < 50) {
        static const char* const marks[] = {";", "#", "; ", "//", "\xef\xbb\xbf"};
        // Most comments hold a whole key line, which a reader that missed the mark would take for
        // a setting.
        return space(random) + pick(random, marks) +
               (chance(random, 60) ? keyLine(random, ourKey(random, section)) : randomName(random));
    }
    if (kind < 75) return space(random);
    if (kind < 90) return longLine(random, section);
    return oddBytes(random);
}

std::string encoded(Random* random, const std::string& text) {
    // About 8 files in 100 get a UTF-8 mark with the bytes left alone, 4 real UTF-8, 4
    // little-endian and 2 big-endian UTF-16, 2 a broken mark, and 80 stay as they are.
    size_t encoding = below(random, 100);
    if (encoding < 8) return "\xef\xbb\xbf" + text;
    if (encoding < 12) {
        // UTF-8 proper: each byte taken as its code page 1252 (Latin-1) character.
        std::string utf8 = "\xef\xbb\xbf";
        for (unsigned char byte : text) {
            if (byte < 0x80) {
                utf8 += (char)byte;
            } else {
                // Two bytes carry the eight bits: 0xe9 becomes 0xc3, 0xa9.
                utf8 += (char)(0xc0 | byte >> 6);
                utf8 += (char)(0x80 | (byte & 0x3f));
            }
        }
        return utf8;
    }
    if (encoding < 18) {
        bool little = encoding < 16;
        std::string wide = little ? "\xff\xfe" : "\xfe\xff";
        for (unsigned char byte : text) {
            wide += little ? (char)byte : '\0';
            wide += little ? '\0' : (char)byte;
        }
        // Wine reads an odd last byte together with a byte past its buffer, so it goes only after a line
        // break, where that unknown unit cannot change an answer.
        if (chance(random, 20)) {
            if (text.empty() || (text.back() != '\n' && text.back() != '\r'))
                wide += little ? std::string("\n\0", 2) : std::string("\0\n", 2);
            wide += '3';
        }
        return wide;
    }
    if (encoding < 20) {
        // A partial or misplaced byte-order mark is text.
        static const char* const marks[] = {"\xef\xbb", "\xef", "\xff", "\xfe", "\xbb\xbf", "\n\xef\xbb\xbf"};
        return pick(random, marks) + text;
    }
    return text;
}

Generated generate(Random* random) {
    Generated generated;
    std::string text;
    // 0: LF, 1: CRLF, 2: CR, 3: mixed.
    size_t style = below(random, 100) < 45 ? 0 : below(random, 100) < 80 ? 1 : below(random, 4);
    std::vector<std::string> lines;
    const char* section = nullptr;
    // Up to three lines before the first header belong to no section. The key is recorded even if
    // another line takes its place, so a query may ask for a key that the file lacks.
    for (size_t i = odd(random, 30) ? 1 + below(random, 3) : 0; i > 0; --i) {
        std::string key = ourKey(random, nullptr);
        generated.keys.push_back(key);
        lines.push_back(chance(random, 50) ? keyLine(random, key) : otherLine(random, nullptr));
    }
    for (size_t blocks = 1 + below(random, 6); blocks > 0; --blocks) {
        std::string name;
        if (chance(random, 75)) {
            section = pick(random, ourSections);
            // section keeps the plain spelling even when name is recased, because ourKey()
            // compares it with strcmp().
            name = odd(random, 10) ? recased(random, section) : section;
        } else {
            section = nullptr;
            name = randomName(random);
        }
        generated.sections.push_back(name);
        lines.push_back(sectionHeader(random, name));
        for (size_t i = below(random, 11); i > 0; --i) {
            if (odd(random, 15)) {
                lines.push_back(otherLine(random, section));
                continue;
            }
            std::string key = chance(random, 85) ? ourKey(random, section) : randomName(random);
            generated.keys.push_back(key);
            lines.push_back(keyLine(random, key));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || !chance(random, 25)) text += lineEnd(random, style);
    }
    if (odd(random, 3)) text += repeated("\n", 1 + below(random, 3));
    generated.text = encoded(random, text);
    return generated;
}

// The probe's query escapes: \\ and \xHH for anything outside printable ASCII.
std::string escaped(const std::string& name) {
    std::string out;
    // Unsigned, because a negative char would be widened and print as ffffffe9 and not as e9. A
    // tab or line end in a name comes out as \x09 or \x0a, so it cannot split the query line.
    for (unsigned char c : name) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// compare() passes the names as C strings, which would end at a zero byte while the query file
// went on.
std::string withoutNul(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c) out += c;
    return out;
}

// One line of a .q file: section, key and default, parted by tabs, with both names escaped there
// and plain here.
struct Query {
    std::string section;
    std::string key;
    int32_t defaultValue;
};

int32_t randomDefault(Random* random) {
    static const int32_t defaults[] = {-999, 0, 1, -1, 2147483647, -2147483647 - 1};
    return chance(random, 70) ? defaults[below(random, 6)] : (int32_t)nextRandom(random);
}

std::vector<Query> queriesFor(Random* random, const Generated& generated) {
    std::vector<Query> queries;
    for (const Setting& setting : settings) {
        queries.push_back(Query{setting.section, setting.key, setting.defaultValue});
        // A second default tells "no value" apart from a value equal to the default.
        if (chance(random, 40)) queries.push_back(Query{setting.section, setting.key, randomDefault(random)});
    }
    // Up to seven more queries, mostly for names drawn for the file, some of them then bent on
    // purpose: recased, spaced or empty. Section and key are drawn apart, so the pair need not
    // occur together in the file.
    for (size_t i = below(random, 8); i > 0; --i) {
        std::string section =
            !generated.sections.empty() && chance(random, 70)
                ? generated.sections[below(random, generated.sections.size())]
                : (chance(random, 50) ? std::string(pick(random, ourSections)) : randomName(random));
        std::string key = !generated.keys.empty() && chance(random, 70)
                              ? generated.keys[below(random, generated.keys.size())]
                              : randomName(random);
        if (chance(random, 20)) section = recased(random, section);
        if (chance(random, 20)) key = recased(random, key);
        if (chance(random, 10)) section = space(random) + section + space(random);
        if (chance(random, 10)) key = space(random) + key + space(random);
        if (chance(random, 5)) section = "";
        if (chance(random, 3)) key = "";
        queries.push_back(Query{withoutNul(section), withoutNul(key), randomDefault(random)});
    }
    return queries;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose() comes first in the condition, so the file is closed after a short write too, and
    // its result counts because buffered bytes may fail to be written as late as that.
    return fclose(file) == 0 && written;
}

bool readFile(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->append(chunk, got);
    // fread() returns 0 at the end and on an error alike; ferror() tells them apart.
    bool read = !ferror(file);
    fclose(file);
    return read;
}

std::string fileName(size_t index) {
    char name[32];
    snprintf(name, sizeof name, "f%05zu", index);
    return name;
}

int generateFiles(uint64_t seed, size_t count, const std::string& dir) {
    mkdir(dir.c_str(), 0777);
    mkdir((dir + "/ini").c_str(), 0777);
    mkdir((dir + "/q").c_str(), 0777);
    std::string list;
    for (size_t index = 0; index < count; ++index) {
        // Mixing in index + 1 gives every file a start of its own that does not depend on count.
        // Oddness is drawn next, before generate(), which reads it through odd().
        Random random = {seed * 0x100000001b3ull ^ (index + 1) * 0x9e3779b97f4a7c15ull, 0};
        random.oddness = (unsigned)below(&random, 4);
        Generated generated = generate(&random);
        std::string queries;
        // Queries continue the file's own random sequence. Their order in the file matters, as
        // compare() matches answers by position.
        for (const Query& query : queriesFor(&random, generated))
            queries += escaped(query.section) + "\t" + escaped(query.key) + "\t" +
                       std::to_string(query.defaultValue) + "\n";
        std::string name = fileName(index);
        if (!writeFile(dir + "/ini/" + name + ".ini", generated.text) ||
            !writeFile(dir + "/q/" + name + ".q", queries)) {
            fprintf(stderr, "ini_fuzz: cannot write in %s\n", dir.c_str());
            return 2;
        }
        // Paths as the probe sees them, run from dir.
        list += ".\\ini\\" + name + ".ini\tq/" + name + ".q\n";
    }
    if (!writeFile(dir + "/list", list)) {
        fprintf(stderr, "ini_fuzz: cannot write %s/list\n", dir.c_str());
        return 2;
    }
    return 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes escaped(), and also reads \t, \n and \r, which escaped() writes as hexadecimal. A
// backslash at the very end is kept as it is.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '\\' || at + 1 >= field.size()) {
            out += field[at];
            continue;
        }
        char kind = field[++at];
        if (kind == 't') out += '\t';
        if (kind == 'n') out += '\n';
        if (kind == 'r') out += '\r';
        if (kind == '\\') out += '\\';
        if (kind == 'x' && at + 2 < field.size()) {
            out += (char)(hexValue(field[at + 1]) * 16 + hexValue(field[at + 2]));
            at += 2;
        }
    }
    return out;
}

// Dropping the carriage return lets an answers file with Windows line ends compare equal. Empty
// lines are kept so that positions still match, and a final line end adds no empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        from = end + 1;
    }
    return out;
}

// The answers form one list for all files: answer n belongs to query n, counted through the files
// in the order of the list. Returns 0 for full agreement, 1 for a disagreement and 2 when
// something cannot be read.
int compare(const std::string& dir, const std::string& answersPath) {
    std::string listText;
    std::string answersText;
    if (!readFile(dir + "/list", &listText) || !readFile(answersPath, &answersText)) {
        fprintf(stderr, "ini_fuzz: cannot read %s/list or %s\n", dir.c_str(), answersPath.c_str());
        return 2;
    }
    std::vector<std::string> answers = lines(answersText);
    size_t files = 0;
    size_t answered = 0;
    size_t disagreements = 0;
    for (const std::string& entry : lines(listText)) {
        size_t tab = entry.find('\t');
        if (tab == std::string::npos) continue;
        // The probe's INI path, relative to dir, in Linux form.
        std::string name = entry.substr(0, tab);
        for (char& c : name)
            if (c == '\\') c = '/';
        // Together with the loop above this turns .\ini\f00000.ini into ini/f00000.ini.
        if (name.compare(0, 2, "./") == 0) name.erase(0, 2);
        std::string iniPath = dir + "/" + name;
        std::string text;
        std::string queryText;
        if (!readFile(iniPath, &text) || !readFile(dir + "/" + entry.substr(tab + 1), &queryText)) {
            fprintf(stderr, "ini_fuzz: cannot read the files of %s\n", name.c_str());
            return 2;
        }
        ++files;
        // An exact-size copy, so that a read past the text's end shows under AddressSanitizer.
        std::vector<char> exact(text.begin(), text.end());
        for (const std::string& queryLine : lines(queryText)) {
            size_t first = queryLine.find('\t');
            size_t second = queryLine.find('\t', first + 1);
            std::string section = unescaped(queryLine.substr(0, first));
            std::string key = unescaped(queryLine.substr(first + 1, second - first - 1));
            int32_t defaultValue = (int32_t)strtol(queryLine.c_str() + second + 1, nullptr, 10);
            int32_t fromText =
                profileIntFromText(exact.data(), exact.size(), section.c_str(), key.c_str(), defaultValue);
            int32_t fromFile =
                profileIntFromFile(iniPath.c_str(), section.c_str(), key.c_str(), defaultValue);
            // The text (none) equals no number, so a query without an answer counts as a
            // disagreement.
            const char* wine = answered < answers.size() ? answers[answered].c_str() : "(none)";
            ++answered;
            char ours[64];
            snprintf(ours, sizeof ours, "%d", fromText);
            // Answers are compared as text, so they have to be in plain %d form. The file reader
            // has to agree with the text reader as well.
            if (strcmp(wine, ours) != 0 || fromFile != fromText) {
                ++disagreements;
                printf("%s: [%s] %s, default %d: Wine %s, ours %d (from the file %d)\n", name.c_str(),
                       escaped(section).c_str(), escaped(key).c_str(), defaultValue, wine, fromText,
                       fromFile);
            }
        }
    }
    // Catches surplus answers, which the loop above does not look at; with too few it adds one to
    // those counted already.
    if (answered != answers.size()) {
        printf("the probe gave %zu answers for %zu queries\n", answers.size(), answered);
        ++disagreements;
    }
    printf("fuzz: %zu files, %zu answers, %zu disagreements\n", files, answered, disagreements);
    return disagreements ? 1 : 0;
}

const char usage[] = "usage: ini_fuzz generate [--seed N] [--count N] DIR\n"
                     "       ini_fuzz compare --answers FILE DIR\n";

// A whole decimal number into *value; false for anything else, so a mistyped count cannot become an
// empty run that finds nothing.
bool readCount(const char* text, uint64_t* value) {
    // strtoull() would accept leading spaces and signs and turn -1 into a huge number, so the
    // first character has to be a digit.
    if (text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // Overflow is reported through errno, which strtoull() does not clear on success.
    errno = 0;
    *value = strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    const char* command = argc > 1 ? argv[1] : "";
    bool generating = strcmp(command, "generate") == 0;
    if (!generating && strcmp(command, "compare") != 0) {
        fputs(usage, stderr);
        return 2;
    }
    const option options[] = {{"seed", required_argument, nullptr, 's'},
                              {"count", required_argument, nullptr, 'c'},
                              {"answers", required_argument, nullptr, 'a'},
                              {nullptr, 0, nullptr, 0}};
    uint64_t seed = 1;
    uint64_t count = 1000;
    const char* answersPath = nullptr;
    // The options follow the command word, so getopt starts at argv[1] as its program name.
    for (int choice; (choice = getopt_long(argc - 1, argv + 1, "", options, nullptr)) != -1;) {
        switch (choice) {
        case 's':
        case 'c':
            // continue goes on to the next option; a break, like an unknown option, leads to the
            // usage text. An option of the other command thus counts as wrong use.
            if (generating && readCount(optarg, choice == 's' ? &seed : &count)) continue;
            break;
        case 'a':
            answersPath = optarg;
            if (!generating) continue;
            break;
        }
        fputs(usage, stderr);
        return 2;
    }
    // getopt counted from argv[1], hence the one added. For ini_fuzz generate --seed 7 out, optind
    // is 3, place is 4 and argc is 5, so out is the single operand left, as the next test demands.
    int place = optind + 1; // in argv
    if (place != argc - 1 || (!generating && answersPath == nullptr)) {
        fputs(usage, stderr);
        return 2;
    }
    if (generating) return generateFiles(seed, count, argv[place]);
    return compare(argv[place], answersPath);
}
