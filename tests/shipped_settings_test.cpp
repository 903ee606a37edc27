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

// The README's table of settings is the plugin's: one row per setting, in the order of the table,
// with its section and default.
TEST_F(ShippedSettingsTest, TheReadmesSettingsTableIsThePluginsTable) {
    std::istringstream readme(readFile(sourceRoot + "/README.md"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| ", 0) == 0 && line.find(" | `") != std::string::npos) rows.push_back(line);
    ASSERT_EQ(rows.size(), static_cast<size_t>(settingCount));
    for (int i = 0; i < settingCount; ++i) {
        const Setting& s = settings[i];
        std::string start =
            std::string("| ") + s.section + " | `" + s.key + "` | " + std::to_string(s.defaultValue) + " |";
        EXPECT_EQ(rows[static_cast<size_t>(i)].rfind(start, 0), 0u) << rows[static_cast<size_t>(i)];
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
