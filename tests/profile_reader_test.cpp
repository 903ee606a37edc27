// The settings reader against a table of what GetPrivateProfileIntA answered under Wine
// (tests/data/profile_cases.txt; tools/ini-probe/check-table.sh asks Wine the same questions).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/profile_reader.h"
#include "sim/whole_file.h"

namespace {

// One question put to the reader. The line is the table's line number counted from 1, carried
// along so that a failed answer can be traced to the row that asked it.
struct Question {
    int line;
    std::string section;
    std::string key;
    int32_t defaultValue;
    int32_t answer;
};

// The text holds the file's raw bytes after unescaping, so it may contain zero bytes and must be
// passed with its size. When hasFile is false the text plays no part and the questions are asked
// of a path that does not exist.
struct ProfileCase {
    std::string name;
    std::string text;
    bool hasFile;
    std::vector<Question> questions;
};

// The table sits beside this source file.
std::string casesPath() {
    // The directory is cut from the path the compiler was given, keeping the slash:
    // tests/profile_reader_test.cpp leads to tests/data/profile_cases.txt. Without a slash the
    // result is relative to the working directory.
    std::string here = __FILE__;
    size_t slash = here.find_last_of('/');
    return (slash == std::string::npos ? std::string() : here.substr(0, slash + 1)) +
           "data/profile_cases.txt";
}

// Both cases of letter are taken; -1 marks a character that is no hex digit, which lets unescape
// test both digits before it combines them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the table's escapes; false on a malformed one.
bool unescape(const std::string& in, std::string* out) {
    // The loop has no step of its own: each branch must move the position past what it consumed.
    // Output is appended, never cleared, and a failure leaves what was decoded so far in it.
    for (size_t at = 0; at < in.size();) {
        if (in[at] != '\\') {
            *out += in[at++];
            continue;
        }
        // A backslash as the last character gives a zero kind, which matches no branch and so
        // counts as malformed.
        char kind = at + 1 < in.size() ? in[at + 1] : '\0';
        at += 2;
        if (kind == 'n') {
            *out += '\n';
        } else if (kind == 'r') {
            *out += '\r';
        } else if (kind == 't') {
            *out += '\t';
        } else if (kind == '\\') {
            *out += '\\';
        } else if (kind == 'x' && at + 1 < in.size() && hexValue(in[at]) >= 0 && hexValue(in[at + 1]) >= 0) {
            *out += (char)(hexValue(in[at]) * 16 + hexValue(in[at + 1]));
            at += 2;
        } else if (kind == '*') {
            // A repeat is a count, then a chunk in braces: \*3{ab} gives ababab. The position
            // already stands on the count, so an opening brace found right there means the count
            // is missing.
            size_t open = in.find('{', at);
            size_t close = in.find('}', at);
            if (open == std::string::npos || close == std::string::npos || open > close || open == at)
                return false;
            std::string count = in.substr(at, open - at);
            // Only digits may reach atol, which would otherwise accept a sign or leading spaces.
            if (count.find_first_not_of("0123456789") != std::string::npos) return false;
            std::string chunk;
            // The chunk may hold escapes but no repeat, because it ends at the first closing
            // brace: \*2{\*3{a}} hands down \*3{a, which fails for want of its brace. A literal
            // closing brace inside a chunk has to be written \x7d.
            if (!unescape(in.substr(open + 1, close - open - 1), &chunk)) return false;
            for (long i = atol(count.c_str()); i > 0; --i)
                *out += chunk;
            at = close + 1;
        } else {
            return false;
        }
    }
    return true;
}

// Accepts a decimal number that fills the whole field and fits 32 bits. Parsing in 64 bits makes
// the range check possible: 2147483648 is refused, and a still longer number is clamped by strtoll
// to a limit that is also out of range.
bool parseWhole(const std::string& text, int32_t* value) {
    char* end = nullptr;
    long long parsed = strtoll(text.c_str(), &end, 10);
    // The empty text needs its own test, since strtoll would return 0 for it with the end at the
    // terminator, just as for a complete number.
    if (text.empty() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = (int32_t)parsed;
    return true;
}

// Splits section|key|default|answer and demands exactly four fields. Splitting comes before
// unescaping, so a bar inside a name is written \x7c; empty fields are kept, so |Add|5|5 asks
// about an empty section.
bool parseQuestion(const std::string& rest, Question* question) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t bar; (bar = rest.find('|', from)) != std::string::npos; from = bar + 1)
        fields.push_back(rest.substr(from, bar - from));
    fields.push_back(rest.substr(from));
    return fields.size() == 4 && unescape(fields[0], &question->section) &&
           unescape(fields[1], &question->key) && parseWhole(fields[2], &question->defaultValue) &&
           parseWhole(fields[3], &question->answer);
}

// Reads the whole table; a line it cannot read fails the test and ends the reading.
std::vector<ProfileCase> readCases() {
    std::vector<ProfileCase> cases;
    std::string path = casesPath();
    std::string table;
    if (!sim::readWholeFile(path, &table)) {
        ADD_FAILURE() << "cannot read " << path;
        return cases;
    }
    std::istringstream lines(table);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // A table saved with CRLF line ends reads the same as one with LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        bool understood = true;
        if (line.compare(0, 5, "case ") == 0) {
            // A new case starts as an existing, empty file, so a case without any text line tests
            // exactly that.
            cases.push_back(ProfileCase{line.substr(5), std::string(), true, {}});
        } else if (cases.empty()) {
            ADD_FAILURE() << path << ":" << lineNumber << ": a case must come first";
            break;
        } else if (line.compare(0, 4, "ini ") == 0) {
            // Successive text lines join with nothing between them; line ends in the file must be
            // written as escapes.
            understood = unescape(line.substr(4), &cases.back().text);
        } else if (line.compare(0, 8, "ini16le ") == 0 || line.compare(0, 8, "ini16be ") == 0) {
            // Unescaping comes first, then each byte is widened to two: A becomes 41 00 in little
            // endian and 00 41 in big endian. A byte order mark therefore has to come from a plain
            // ini line, as ff fe here would become ff 00 fe 00.
            std::string bytes;
            understood = unescape(line.substr(8), &bytes);
            bool littleEndian = line.compare(0, 7, "ini16le") == 0;
            for (char byte : bytes) {
                cases.back().text += littleEndian ? byte : '\0';
                cases.back().text += littleEndian ? '\0' : byte;
            }
        } else if (line == "nofile") {
            cases.back().hasFile = false;
        } else if (line.compare(0, 4, "ask ") == 0) {
            Question question{lineNumber, std::string(), std::string(), 0, 0};
            understood = parseQuestion(line.substr(4), &question);
            cases.back().questions.push_back(question);
        } else {
            understood = false;
        }
        if (!understood) {
            ADD_FAILURE() << path << ":" << lineNumber << ": cannot read this line";
            // Dropping the cases already read makes the size check in the test stop the run
            // instead of testing part of a table.
            cases.clear();
            break;
        }
    }
    return cases;
}

// Binary mode keeps line ends and zero bytes exactly as the case spells them. A second call with
// the same name replaces the file.
std::string writeTempFile(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

TEST(ProfileReader, AnswersAsWindowsDoesForEveryCaseInTheTable) {
    std::vector<ProfileCase> cases = readCases();
    // An empty table would let the loop below pass without asking anything.
    ASSERT_GT(cases.size(), 30u);
    std::string missing = testing::TempDir() + "profile_reader_no_such.ini";
    // A file left under this name by something else would spoil the cases that need none.
    remove(missing.c_str());
    for (const ProfileCase& profileCase : cases) {
        // An unterminated copy of exactly the text's length, so that reading past it is caught.
        std::vector<char> text(profileCase.text.begin(), profileCase.text.end());
        std::string path =
            profileCase.hasFile ? writeTempFile("profile_reader_case.ini", profileCase.text) : missing;
        for (const Question& question : profileCase.questions) {
            SCOPED_TRACE(testing::Message()
                         << casesPath() << ":" << question.line << " (" << profileCase.name << ")");
            // The same question goes to both entry points, which must agree with the table;
            // without a file there is no text to ask about.
            if (profileCase.hasFile) {
                EXPECT_EQ(profileIntFromText(text.data(), text.size(), question.section.c_str(),
                                             question.key.c_str(), question.defaultValue),
                          question.answer);
            }
            EXPECT_EQ(profileIntFromFile(path.c_str(), question.section.c_str(), question.key.c_str(),
                                         question.defaultValue),
                      question.answer);
        }
    }
}

// A null path and a directory both count as unreadable. The last check reads a real file with the
// same section, key and default, showing that 42 above came from the failure.
TEST(ProfileReader, AFileThatCannotBeReadGivesTheDefault) {
    EXPECT_EQ(profileIntFromFile(nullptr, "Settings", "Add", 42), 42);
    EXPECT_EQ(profileIntFromFile(testing::TempDir().c_str(), "Settings", "Add", 42), 42);
    std::string path = writeTempFile("profile_reader_plain.ini", "[Settings]\nAdd=7\n");
    EXPECT_EQ(profileIntFromFile(path.c_str(), "Settings", "Add", 42), 7);
}

// The units the settings check lists lines from: what each byte and the text's end hand out, where
// the reader's answers alone would not show them.
std::u16string decodedUnits(const std::string& bytes) {
    std::u16string units;
    // One decoder serves the whole text, because marks and multi-byte characters span several
    // bytes.
    ProfileTextDecoder decoder;
    startProfileDecoding(&decoder);
    uint16_t got[mostUnitsPerByte];
    for (char byte : bytes)
        units.append(got, got + profileUnitsFromByte(&decoder, (unsigned char)byte, got));
    // Bytes still held back come out only here: ef bb alone may be the start of a mark until the
    // text ends, and then yields two units.
    units.append(got, got + endProfileDecoding(&decoder, got));
    return units;
}

// Literals are split after some hex escapes because a following a or b would be read as another
// hex digit. The UTF-16 texts with zero bytes give their length, 7 and 6, since a plain literal
// would stop at the first zero.
TEST(ProfileReader, DecodesBytesToTheUnitsWindowsReads) {
    struct {
        const char* name;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {.name = "code page 1252", .bytes = "a\x80\x81\xff", .units = u"a\u20ac\u0081\u00ff"},
        {.name = "a mark's first bytes, then text",
         .bytes = "\xef\xbb"
                  "a",
         .units = u"\u00ef\u00bb"
                  "a"},
        {.name = "a mark's first bytes at the end", .bytes = "\xef\xbb", .units = u"\u00ef\u00bb"},
        {.name = "a lone UTF-16 mark's first byte", .bytes = "\xff", .units = u"\u00ff"},
        {.name = "UTF-8 past its mark",
         .bytes = "\xef\xbb\xbf\xc3\xa9\xf0\x9f\x98\x80",
         .units = u"\u00e9\U0001f600"},
        {.name = "broken UTF-8 keeps the byte that broke it",
         .bytes = "\xef\xbb\xbf\xc3"
                  "a\xed\xa0\x80",
         .units = u"\ufffd"
                  "a\ufffd\ufffd\ufffd"},
        {.name = "UTF-8 cut off at the end",
         .bytes = "\xef\xbb\xbf"
                  "a\xe2\x82",
         .units = u"a\ufffd"},
        {.name = "UTF-16LE with an odd last byte",
         .bytes = std::string("\xff\xfe"
                              "a\0\xac\x20"
                              "b",
                              7),
         .units = u"a\u20ac"
                  "b"},
        {.name = "UTF-16BE",
         .bytes = std::string("\xfe\xff\x20\xac\0a", 6),
         .units = u"\u20ac"
                  "a"},
        {.name = "a UTF-16 mark alone", .bytes = "\xfe\xff", .units = u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedUnits(c.bytes), c.units) << c.name;
}

} // namespace
