// The settings file that ships (dist/KelmTarrow.ini): its notes must be invisible to the reader, which
// has no comment syntax, and loading it must give exactly the defaults. Windows' reader is asked the
// same under Wine by tools/ini-probe/check-shipped-ini.sh.
#include <stdio.h>

#include <map>
#include <set>
#include <sstream>

#include "host/platform.h"
#include "support.h"

using namespace test;

namespace {

const std::string sourceRoot = [] {
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/"));
}();

std::string readFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    fclose(file);
    return text;
}

struct Setting {
    std::string section, key;
    int32_t defaultValue;
};

std::vector<Setting> settingsTable() {
    std::vector<Setting> table;
    std::istringstream lines(readFile(sourceRoot + "/tests/data/settings_table.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        Setting setting;
        std::istringstream fields(line);
        fields >> setting.section >> setting.key >> setting.defaultValue;
        table.push_back(setting);
    }
    return table;
}

const std::string shippedPath = sourceRoot + "/dist/KelmTarrow.ini";

struct ShippedSettingsTest : HostTest {};

TEST_F(ShippedSettingsTest, EveryKeyIsInTheFileWithItsDefault) {
    std::vector<Setting> table = settingsTable();
    ASSERT_EQ(table.size(), 11u);
    // A default that no key has: an answer equal to the table's comes from the file, not the fallback.
    for (const Setting& s : table)
        EXPECT_EQ(readSettingInt(s.section.c_str(), s.key.c_str(), -424242, shippedPath.c_str()),
                  s.defaultValue)
            << s.section << " " << s.key;

    // The load sequence, as the module runs it on the file.
    std::string text = readFile(shippedPath);
    ASSERT_FALSE(text.empty());
    loadSettingsFrom(text);
    const int32_t loaded[] = {
        sharedState.trackVehicles,   sharedState.trackWeapons,       sharedState.trackCorpses,
        sharedState.trackObjects,    sharedState.trackLivingHorses,  sharedState.addRange,
        sharedState.horseAddRange,   sharedState.townDeletionRange,  sharedState.wildernessDeletionRange,
        sharedState.governorEnabled, sharedState.lowestAcceptableFps};
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(loaded[i], table[i].defaultValue) << table[i].key;
}

// Every line is blank, a note, a section header, or one key of that section set to its default.
// A note holds no '=', so it can never be read as a key, and each key appears exactly once.
TEST_F(ShippedSettingsTest, NotesFormNoKeysAndEachKeyStandsOnceInItsSection) {
    std::map<std::string, std::string> sectionOf;
    std::map<std::string, int32_t> defaultOf;
    for (const Setting& s : settingsTable()) {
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
