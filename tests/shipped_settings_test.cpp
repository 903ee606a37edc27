// The settings file that ships (dist/KelmTarrow.ini): its notes must be invisible to the reader, which
// has no comment syntax, and loading it must give exactly the defaults. Windows' reader is asked the
// same under Wine by tools/ini-probe/check-shipped-ini.sh.
#include <stdio.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "host/platform.h"
#include "sim/whole_file.h"
#include "support.h"

using namespace test;

namespace {

const std::string sourceRoot = [] {
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/"));
}();

std::string readFile(const std::string& path) {
    std::string text;
    EXPECT_TRUE(sim::readWholeFile(path, &text)) << path;
    return text;
}

// What a setting holds after a load: a flag as 0 or 1, a number as read.
int32_t loadedValue(const Setting& setting) {
    return setting.flag ? (sharedState.*setting.flag ? 1 : 0) : sharedState.*setting.value;
}

const std::string shippedPath = sourceRoot + "/dist/KelmTarrow.ini";

struct ShippedSettingsTest : HostTest {};

TEST_F(ShippedSettingsTest, EveryKeyIsInTheFileWithItsDefault) {
    // A default that no key has: an answer equal to the table's comes from the file, not the fallback.
    for (const Setting& s : settings)
        EXPECT_EQ(readSettingInt(s.section, s.key, -424242, shippedPath.c_str()), s.defaultValue)
            << s.section << " " << s.key;

    // The load sequence, as the module runs it on the file.
    std::string text = readFile(shippedPath);
    ASSERT_FALSE(text.empty());
    loadSettingsFrom(text);
    for (const Setting& s : settings)
        EXPECT_EQ(loadedValue(s), s.defaultValue) << s.key;
}

// The file's lines without their CRLF ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the table says a setting's default does: its words for a value above 0, the value in them.
std::string defaultMeans(const Setting& s) {
    std::string words = s.defaultValue > 0 ? s.means : s.meansAtZero;
    size_t at = words.find("{}");
    if (at != std::string::npos) words.replace(at, 2, std::to_string(s.defaultValue));
    return words;
}

// The note above each key, on the lines of ';' right above it, is the table's, then its default:
// the playground shows the table's, and a player reads this one.
TEST_F(ShippedSettingsTest, EachKeysNoteIsTheTablesNote) {
    std::vector<std::string> lines = linesOf(readFile(shippedPath));
    for (const Setting& s : settings) {
        std::string keyLine = std::string(s.key) + "=";
        size_t at = 0;
        while (at < lines.size() && lines[at].rfind(keyLine, 0) != 0)
            ++at;
        ASSERT_LT(at, lines.size()) << s.key;
        std::string note;
        for (size_t above = at; above > 0 && lines[above - 1].rfind("; ", 0) == 0; --above)
            note = lines[above - 1].substr(2) + (note.empty() ? "" : " " + note);
        EXPECT_EQ(note, std::string(s.note) + " Default " + std::to_string(s.defaultValue) + ".")
            << "the note above " << s.key << " in dist/KelmTarrow.ini";
    }
}

// The guide's settings are the table's: each key with its default on a line of its own, in the
// table's order, under its section's paragraph ("[RANGE]: ...").
TEST_F(ShippedSettingsTest, TheGuidesSettingsAreThePluginsTable) {
    std::vector<std::string> lines = linesOf(readFile(sourceRoot + "/dist/GUIDE.txt"));
    size_t at = 0;
    while (at + 1 < lines.size() && !(lines[at] == "Settings" && lines[at + 1].rfind("---", 0) == 0))
        ++at;
    ASSERT_LT(at + 1, lines.size()) << "no Settings heading";
    std::vector<std::string> rows;
    std::string section;
    for (at += 2; at + 1 < lines.size() && lines[at + 1].rfind("---", 0) != 0; ++at) {
        const std::string& line = lines[at];
        if (line[0] == '[' && line.find("]: ") != std::string::npos)
            section = line.substr(1, line.find(']') - 1);
        size_t equals = line.find('=');
        if (line.rfind("  ", 0) == 0 && line[2] != ' ' && equals != std::string::npos)
            rows.push_back(section + " " + line.substr(2, line.find(' ', equals) - 2));
    }
    std::vector<std::string> expected;
    for (const Setting& s : settings)
        expected.push_back(std::string(s.section) + " " + s.key + "=" + std::to_string(s.defaultValue));
    EXPECT_EQ(rows, expected);
}

// The README's table of settings is the plugin's: one row per setting, in the order of the table,
// with its section, default, unit and what the default does.
TEST_F(ShippedSettingsTest, TheReadmesSettingsTableIsThePluginsTable) {
    std::istringstream readme(readFile(sourceRoot + "/README.md"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| ", 0) == 0 && line.find(" | `") != std::string::npos) rows.push_back(line);
    ASSERT_EQ(rows.size(), static_cast<size_t>(settingCount));
    for (int i = 0; i < settingCount; ++i) {
        const Setting& s = settings[i];
        std::string row = std::string("| ") + s.section + " | `" + s.key + "` | " +
                          std::to_string(s.defaultValue) + " | " +
                          settingUnitNames[static_cast<int>(s.unit)] + " | " + defaultMeans(s) + " |";
        EXPECT_EQ(rows[static_cast<size_t>(i)], row);
    }
}

// Every line is blank, a note, a section header, or one key of that section set to its default.
// A note holds no '=', so it can never be read as a key, and each key appears exactly once.
TEST_F(ShippedSettingsTest, NotesFormNoKeysAndEachKeyStandsOnceInItsSection) {
    std::map<std::string, std::string> sectionOf;
    std::map<std::string, int32_t> defaultOf;
    for (const Setting& s : settings) {
        sectionOf[s.key] = s.section;
        defaultOf[s.key] = s.defaultValue;
    }
    std::istringstream lines(readFile(shippedPath));
    std::string line, section;
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back(); // the file ships with CRLF line ends
        ++number;
        SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
        if (line.empty()) continue;
        if (line[0] == ';') {
            EXPECT_EQ(line.find('='), std::string::npos);
            continue;
        }
        if (line[0] == '[') {
            ASSERT_EQ(line.back(), ']');
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos);
        std::string key = line.substr(0, equals);
        ASSERT_TRUE(sectionOf.count(key)) << "not one of our keys";
        EXPECT_EQ(sectionOf[key], section);
        EXPECT_EQ(line.substr(equals + 1), std::to_string(defaultOf[key]));
        EXPECT_TRUE(seen.insert(key).second) << "twice";
    }
    EXPECT_EQ(seen.size(), sectionOf.size());
}

} // namespace
