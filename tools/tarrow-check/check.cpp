// What the plugin makes of a settings file, and the warnings about it, in a player's words.
#include "check.h"

#include <string.h>

#include <algorithm>

#include "host/platform.h"

namespace tarrowcheck {

namespace {

// ---- what each setting does ----

struct Category {
    bool SharedState::*flag;
    const char* things;
};
const Category categories[] = {
    {&SharedState::trackVehicles, "wagons and other vehicles"},
    {&SharedState::trackWeapons, "dropped weapons"},
    {&SharedState::trackCorpses, "bodies"},
    {&SharedState::trackObjects, "loose objects"},
    {&SharedState::trackLivingHorses, "living horses"},
};

std::string number(int64_t value) {
    return std::to_string(value);
}

const Category* categoryOf(const Setting& setting) {
    for (const Category& category : categories)
        if (setting.flag == category.flag) return &category;
    return nullptr;
}

// What the plugin does with this setting at this value.
std::string meaning(const Setting& setting, int32_t effect) {
    if (const Category* category = categoryOf(setting))
        return std::string(category->things) + (effect ? " are kept while you are near" : " are not kept");
    if (setting.flag == &SharedState::governorEnabled)
        return effect ? "Tarrow backs off when the frame rate drops"
                      : "Tarrow never backs off when the frame rate drops";
    std::string n = number(effect);
    if (setting.value == &SharedState::addRange)
        return effect > 0 ? "things are taken into keeping within " + n + " of you"
                          : "nothing is ever taken into keeping";
    if (setting.value == &SharedState::horseAddRange)
        return effect > 0 ? "living horses are taken into keeping within " + n + " of you"
                          : "no living horse is ever taken into keeping";
    if (setting.value == &SharedState::townDeletionRange)
        return effect > 0 ? "kept things in towns are handed back once you are farther than " + n
                          : "kept things in towns are handed back as soon as they are kept";
    if (setting.value == &SharedState::wildernessDeletionRange)
        return effect > 0 ? "kept things outside towns are handed back once you are farther than " + n
                          : "kept things outside towns are handed back as soon as they are kept";
    if (setting.value == &SharedState::lowestAcceptableFps)
        return effect > 0 ? "the frame rate counts as good only above " + n
                          : "every frame rate counts as good, so Tarrow never backs off";
    return "";
}

std::string howToWrite(const Setting& setting) {
    if (categoryOf(setting)) return "Write 1 to keep them, or 0 not to.";
    if (setting.flag) return "Write 1 to back off, or 0 not to.";
    return "Write a whole number in plain digits, such as " + number(setting.defaultValue) +
           " (the default).";
}

const Setting& settingOf(int32_t SharedState::*value) {
    for (const Setting& setting : settings)
        if (setting.value == value) return setting;
    return settings[0]; // every number of SharedState that the checks name is in the table
}

// ---- the file's sections ----

struct Section {
    const IniEntry* header; // null: the lines above every header
    bool firstOfItsName;
    std::vector<const IniEntry*> keys;
};

std::vector<Section> sectionsOf(const std::vector<IniEntry>& entries) {
    std::vector<Section> sections(1, Section{nullptr, true, {}});
    for (const IniEntry& entry : entries) {
        if (!entry.header) {
            sections.back().keys.push_back(&entry);
            continue;
        }
        bool first = true;
        // Names differ in case only: the same section to Windows.
        for (const Section& earlier : sections) {
            if (!earlier.header || earlier.header->name.size() != entry.name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < entry.name.size() && same; ++i) {
                char16_t a = entry.name[i], b = earlier.header->name[i];
                if (a >= 'A' && a <= 'Z') a += 32;
                if (b >= 'A' && b <= 'Z') b += 32;
                same = a == b;
            }
            if (same) first = false;
        }
        sections.push_back(Section{&entry, first, {}});
    }
    return sections;
}

bool isSection(const Section& section, const char* name) {
    return section.header ? sameName(section.header->name, name) : name[0] == '\0';
}

std::string sectionShown(const Section& section) {
    return "[" + shownText(section.header->name) + "]";
}

bool isNote(const IniEntry& entry) {
    return !entry.name.empty() && (entry.name[0] == u';' || entry.name[0] == u'#');
}

const Setting* knownSetting(const std::u16string& name) {
    for (const Setting& setting : settings)
        if (sameName(name, setting.key)) return &setting;
    return nullptr;
}

bool isRetired(const std::u16string& name) {
    for (const char* key : retiredSettingKeys)
        if (sameName(name, key)) return true;
    return false;
}

// Letters compared without case.
size_t editDistance(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1)});
        previous.swap(current);
    }
    return previous[b.size()];
}

const Setting& nearestSetting(const std::string& name) {
    const Setting* best = &settings[0];
    for (const Setting& setting : settings)
        if (editDistance(name, setting.key) < editDistance(name, best->key)) best = &setting;
    return *best;
}

const char* nearestSection(const std::string& name) {
    const char* best = settings[0].section;
    for (const Setting& setting : settings)
        if (editDistance(name, setting.section) < editDistance(name, best)) best = setting.section;
    return best;
}

// ---- values as written ----

// Optional spaces, an optional sign and decimal digits, whose value is what the reader gave.
bool readsAsItLooks(const std::u16string& value, int32_t read) {
    size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-')) negative = value[at++] == u'-';
    if (at == value.size()) return false;
    int64_t looks = 0;
    for (; at < value.size(); ++at) {
        if (value[at] < u'0' || value[at] > u'9') return false;
        looks = looks * 10 + (value[at] - u'0');
        if (looks > INT64_C(1) << 32) return false; // far outside what a setting holds
    }
    return (negative ? -looks : looks) == read;
}

std::string valueShown(const IniEntry& entry) {
    return entry.hasEquals ? shownText(entry.value) : "";
}

std::string rowWhere(const Row& row) {
    return row.source == Source::File ? "line " + number(row.line) : "its default";
}

// ---- the warnings ----

void checkValues(const std::vector<Section>& sections, Report* report) {
    for (const Row& row : report->rows) {
        const Setting& setting = *row.setting;
        const Section* home = nullptr;
        for (const Section& section : sections)
            if (section.firstOfItsName && section.header && isSection(section, setting.section))
                home = &section;
        if (!home) continue;
        const IniEntry* first = nullptr;
        for (const IniEntry* entry : home->keys) {
            if (!sameName(entry->name, setting.key)) continue;
            if (!first) {
                first = entry;
                continue;
            }
            report->warnings.push_back(std::string(setting.key) + " is given twice in [" + setting.section +
                                       "], on lines " + number(first->line) + " and " + number(entry->line) +
                                       ": only the first counts, so it is " + number(row.read) +
                                       ". Delete the line you do not want.");
        }
        if (row.source == Source::File && first && !readsAsItLooks(first->value, row.read))
            report->warnings.push_back(std::string(setting.key) + " = " + valueShown(*first) + " (line " +
                                       number(first->line) + ") reads as " + number(row.read) + ": " +
                                       meaning(setting, row.effect) + ". " + howToWrite(setting));
    }
}

void checkLines(const std::vector<Section>& sections, Report* report) {
    for (const Section& section : sections) {
        const char* known = nullptr;
        for (const Setting& setting : settings)
            if (section.header && isSection(section, setting.section)) known = setting.section;
        if (section.header && !known) {
            std::string name = shownText(section.header->name);
            report->warnings.push_back(
                sectionShown(section) + " (line " + number(section.header->line) +
                ") is not a section Tarrow knows, so nothing under it is read. Did you mean [" +
                nearestSection(name) + "]?");
        }
        for (const IniEntry* entry : section.keys) {
            if (isNote(*entry)) continue;
            std::string name = shownText(entry->name);
            std::string at = " (line " + number(entry->line) + ")";
            if (isRetired(entry->name)) {
                report->notes.push_back(
                    name + at +
                    " is a setting of older versions of Tarrow. It is not read and has no "
                    "effect; you may delete it.");
                continue;
            }
            const Setting* setting = knownSetting(entry->name);
            if (setting && isSection(section, setting->section)) {
                if (section.firstOfItsName) continue; // read, or given twice: see checkValues
                const Row& row = report->rows[setting - settings];
                report->warnings.push_back(
                    name + at + " is in a second " + sectionShown(section) +
                    " section, which Tarrow does not read, so it uses " + number(row.read) + " (" +
                    rowWhere(row) + "). Move it into the first " + sectionShown(section) + " section.");
            } else if (setting) {
                const Row& row = report->rows[setting - settings];
                std::string where = section.header ? "under " + sectionShown(section) : "above every section";
                report->warnings.push_back(
                    name + at + " is " + where + ", where it is not read, so Tarrow uses " +
                    number(row.read) + " (" + rowWhere(row) + "). Move it under [" + setting->section + "].");
            } else if (entry->name.empty()) {
                report->warnings.push_back(
                    "Line " + number(entry->line) +
                    " has no name before its =, so it does nothing. Put the setting's name "
                    "before the =, or delete the line.");
            } else if (entry->name[0] == u'[') {
                report->warnings.push_back(
                    name + at +
                    " is not a section header, because it has no closing ], so the lines "
                    "below it are not in that section. Write it as [" +
                    shownText(entry->name.substr(1)) + "].");
            } else {
                const Setting& nearest = nearestSetting(name);
                report->warnings.push_back(
                    name + at + " is not a setting Tarrow knows, so it does nothing. Did you mean " +
                    nearest.key + " (under [" + nearest.section + "])?");
            }
        }
    }
}

void checkTogether(Report* report) {
    SharedState effect{};
    for (const Row& row : report->rows)
        if (row.setting->flag)
            effect.*row.setting->flag = row.effect != 0;
        else
            effect.*row.setting->value = row.effect;

    const Setting& add = settingOf(&SharedState::addRange);
    const Setting& horseAdd = settingOf(&SharedState::horseAddRange);
    const Setting& town = settingOf(&SharedState::townDeletionRange);
    const Setting& wild = settingOf(&SharedState::wildernessDeletionRange);
    const Setting& fps = settingOf(&SharedState::lowestAcceptableFps);
    const Setting& governor = *std::find_if(std::begin(settings), std::end(settings), [](const Setting& s) {
        return s.flag == &SharedState::governorEnabled;
    });

    for (const Setting* range : {&add, &horseAdd, &town, &wild}) {
        int32_t value = effect.*range->value;
        if (value > 0) continue;
        report->warnings.push_back(std::string(range->key) + " is " + number(value) + ": " +
                                   meaning(*range, value) + ". Set it above 0; the default is " +
                                   number(range->defaultValue) + ".");
    }
    struct Pair {
        const Setting* addRange;
        const Setting* deletionRange;
        const char* where;
    };
    for (const Pair& pair :
         {Pair{&add, &town, "in a town, a thing"}, Pair{&add, &wild, "outside towns, a thing"},
          Pair{&horseAdd, &wild, "a living horse"}}) {
        int32_t adding = effect.*pair.addRange->value, deleting = effect.*pair.deletionRange->value;
        if (adding <= deleting || deleting <= 0 || adding <= 0) continue;
        report->warnings.push_back(std::string(pair.addRange->key) + " (" + number(adding) + ") is above " +
                                   pair.deletionRange->key + " (" + number(deleting) + "): " + pair.where +
                                   " between " + number(deleting) + " and " + number(adding) +
                                   " away is kept and handed back again, over and over. Set " +
                                   pair.addRange->key + " to " + number(deleting) + " or less, or " +
                                   pair.deletionRange->key + " to " + number(adding) + " or more.");
    }
    if (effect.governorEnabled && effect.lowestAcceptableFps <= 0)
        report->warnings.push_back(std::string(fps.key) + " is " + number(effect.lowestAcceptableFps) + ": " +
                                   meaning(fps, effect.lowestAcceptableFps) +
                                   ". Set it to the frame rate you " + "accept, such as " +
                                   number(fps.defaultValue) + ", or set " + governor.key +
                                   "=0 if you want Tarrow never to back off.");
}

} // namespace

Report checkSettings(const char* readPath, const std::string& bytes) {
    Report report;
    loadSharedState(readPath); // the plugin's own load sequence gives the effect of each value
    std::vector<IniEntry> entries = readIniEntries(bytes);
    std::vector<Section> sections = sectionsOf(entries);

    for (const Setting& setting : settings) {
        Row row{&setting, 0, 0, Source::MissingSection, 0, ""};
        row.read = readSettingInt(setting.section, setting.key, setting.defaultValue, readPath);
        // A value from the file does not depend on the default asked with.
        int32_t other = readSettingInt(setting.section, setting.key, setting.defaultValue + 1, readPath);
        row.effect = setting.flag ? (sharedState.*setting.flag ? 1 : 0) : sharedState.*setting.value;

        const IniEntry* first = nullptr;
        for (const Section& section : sections) {
            if (!section.header || !section.firstOfItsName || !isSection(section, setting.section)) continue;
            row.source = Source::MissingKey;
            for (const IniEntry* entry : section.keys)
                if (sameName(entry->name, setting.key) && !first) first = entry;
        }
        if (first) row.line = first->line;
        if (other == row.read)
            row.source = Source::File;
        else if (first)
            row.source = Source::EmptyValue;

        if (setting.value == &SharedState::townDeletionRange ||
            setting.value == &SharedState::wildernessDeletionRange)
            if (row.effect > 0 && row.effect < deletionRangeFloor)
                row.remark =
                    "below " + number(deletionRangeFloor) + ", so it never shrinks when the frame rate drops";
        report.rows.push_back(row);
    }

    checkValues(sections, &report);
    checkLines(sections, &report);
    checkTogether(&report);
    return report;
}

} // namespace tarrowcheck
