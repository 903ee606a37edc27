// What the plugin makes of a settings file, and the warnings about it, in a player's words.
#include "check.h"

#include <string.h>

#include <algorithm>

#include "host/platform.h"
#include "host/profile_reader.h"

namespace tarrowcheck {

namespace {

// ---- what each setting does ----

std::string number(int64_t value) {
    return std::to_string(value);
}

// A category is a flag that names the add range that takes its things in.
bool isCategory(const Setting& setting) {
    return setting.flag && setting.addRange;
}

// What the plugin does with this setting at this value, in the table's words.
std::string meaning(const Setting& setting, int32_t effect) {
    // A negative effect is worded like zero: only a value above 0 gets the setting's ordinary
    // description.
    std::string words = effect > 0 ? setting.means : setting.meansAtZero;
    size_t at = words.find("{}");
    // Only the first {} is filled in; wording without one is returned as it stands.
    if (at != std::string::npos) words.replace(at, 2, number(effect));
    return words;
}

std::string howToWrite(const Setting& setting) {
    if (setting.howToWrite) return setting.howToWrite;
    return "Write a whole number in plain digits, such as " + number(setting.defaultValue) +
           " (the default).";
}

// ---- the file's sections ----

struct Section {
    const IniEntry* header; // null: the lines above every header
    // Repeats of a section are kept, but flagged here: checkValues looks only at the first of a
    // name, and checkLines tells the player that settings in a later one are not read.
    bool firstOfItsName;
    // These point into the vector of entries given to sectionsOf, as header does, so that vector
    // must outlive the sections and must not grow or be moved from while they are in use.
    std::vector<const IniEntry*> keys;
};

// Groups the flat list of entries under their headers, in file order. The result holds at least
// one section even for an empty file: the headerless one at the front, which collects whatever
// stands above the first header.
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
            // Equal lengths are required before the letters are compared, which is what lets the
            // loop below index both names with one counter. The headerless section has no name and
            // matches nothing.
            if (!earlier.header || earlier.header->name.size() != entry.name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < entry.name.size() && same; ++i)
                same = foldProfileAscii(entry.name[i]) == foldProfileAscii(earlier.header->name[i]);
            if (same) first = false;
        }
        sections.push_back(Section{&entry, first, {}});
    }
    return sections;
}

// An empty name asks for the headerless section, the lines above every header; no other name
// matches it.
bool isSection(const Section& section, const char* name) {
    return section.header ? sameName(section.header->name, name) : name[0] == '\0';
}

// The section must have a header, since it is dereferenced unchecked; callers deal with the
// headerless section themselves.
std::string sectionShown(const Section& section) {
    return "[" + shownText(section.header->name) + "]";
}

// Text with the reader's spaces trimmed from both ends.
std::u16string captured(const std::u16string& text) {
    // Text that is all spaces comes back empty: start reaches the end, and the second loop then
    // has nothing left to trim.
    size_t start = 0, end = text.size();
    while (start < end && isProfileSpace(text[start]))
        ++start;
    while (end > start && isProfileSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

// Judged by the first character of the name alone, so a commented-out setting such as ";Key=45" is
// a note too, whatever follows its =. A line with an empty name is not a note.
bool isNote(const IniEntry& entry) {
    return !entry.name.empty() && (entry.name[0] == u';' || entry.name[0] == u'#');
}

// The result points into the settings table itself, not at a copy. checkLines relies on that when
// it subtracts the table's start to find the matching row of the report.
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
    // The cast keeps bytes above 127 from turning negative where char is signed, before they are
    // widened for folding.
    auto fold = [](char c) { return foldProfileAscii(static_cast<unsigned char>(c)); };
    // The usual edit distance, keeping two rows of its table instead of the whole. previous[j] is
    // the cost of turning the letters of a taken so far into the first j letters of b. "rang"
    // against "Range" costs 1: the case is ignored and one letter is inserted.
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
    // The swap leaves the newest row in previous, so the answer is read from there. With an empty
    // a the loop never runs, and the first row already gives the length of b.
    return previous[b.size()];
}

// There is an answer however far off the name is, so the warning built on it can only ask "Did you
// mean". On a tie the setting that comes earlier in the table wins, because the comparison is
// strict.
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

bool isDigit(char16_t unit) {
    // Plain ASCII digits only; digits of other scripts count as ordinary characters and end a
    // number.
    return unit >= u'0' && unit <= u'9';
}

// Windows reads a value's number from its first 29 characters only.
const size_t readValueLength = 29;

// An optional sign and decimal digits, from at; the length taken, 0 if none. *looks: their value,
// far outside what a setting holds when there are too many digits.
size_t plainNumber(const std::u16string& value, size_t at, int64_t* looks) {
    // Stops at the first character that is not a digit and leaves it to the caller to judge the
    // rest: readsAsItLooks wants nothing there, numberThenNote wants a note.
    size_t start = at;
    bool negative = false;
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-')) negative = value[at++] == u'-';
    // A lone sign, or no digit at all, is not a number. *looks is left untouched then, so callers
    // set it beforehand and test the length before they trust it.
    if (at == value.size() || !isDigit(value[at])) return 0;
    // The value stops growing once it passes 2^32, which keeps it far from overflowing 64 bits,
    // while the loop goes on counting digits for the length. "99999999999" stops at 9999999999
    // after ten digits: no longer the exact number, but still plainly outside 32 bits, which is
    // all the callers need to know.
    int64_t magnitude = 0;
    for (; at < value.size() && isDigit(value[at]); ++at)
        if (magnitude <= INT64_C(1) << 32) magnitude = magnitude * 10 + (value[at] - u'0');
    *looks = negative ? -magnitude : magnitude;
    return at - start;
}

// An optional sign and decimal digits and nothing else, whose value is what the reader gave.
bool readsAsItLooks(const std::u16string& value, int32_t read) {
    // Compares what a person would take the text to mean with what the reader returned. "+45" and
    // "045" both pass for a read of 45; "45 m" fails because text is left over, and an empty value
    // fails because its length is 0.
    int64_t looks = 0;
    size_t length = plainNumber(value, 0, &looks);
    return length > 0 && length == value.size() && looks == read;
}

// A plain number that reads as it looks, then a note after it: "60 ; my range".
bool numberThenNote(const std::u16string& value, int32_t read) {
    int64_t looks = 0;
    size_t at = plainNumber(value, 0, &looks);
    if (at == 0 || looks != read) return false;
    // The space before the note is optional, so "60;near" counts as well. A number followed by
    // words without ; or # does not, and ends up as a misread value in checkValues.
    while (at < value.size() && isProfileSpace(value[at]))
        ++at;
    return at < value.size() && (value[at] == u';' || value[at] == u'#');
}

// A plain number in quotes that reads as it looks: Windows drops a pair of quotes round a value.
bool quotedAsItLooks(const std::u16string& value, int32_t read) {
    // Three characters are the least that can hold a pair of matching quotes with something
    // between them, so an empty pair is turned away here.
    if (value.size() < 3 || (value[0] != u'"' && value[0] != u'\'') || value.back() != value[0]) return false;
    std::u16string inside = value.substr(1, value.size() - 2);
    // Spaces are skipped after the opening quote only. A space before the closing quote stays in
    // the text and makes readsAsItLooks refuse it.
    size_t start = 0;
    while (start < inside.size() && isProfileSpace(inside[start]))
        ++start;
    return readsAsItLooks(inside.substr(start), read);
}

// The digits of a number written with a separator between its thousands ("1,200", "1.200", "1 200"),
// or "" when the value is not one.
std::u16string groupedDigits(const std::u16string& value) {
    std::u16string digits;
    // group counts the digits since the last separator, groups the separators so far. For "1,200"
    // the comma comes with group at 1, which a leading group may be; then three digits follow, and
    // the result is "1200". "1,20" fails at the end with a group of 2, and "1234,567" fails at its
    // comma, because a leading group has at most three digits.
    size_t group = 0, groups = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char16_t unit = value[i];
        if (isDigit(unit)) {
            digits.push_back(unit);
            ++group;
        } else if ((unit == u',' || unit == u'.' || unit == u' ' || unit == u'\'') && group > 0 &&
                   (groups == 0 ? group <= 3 : group == 3)) {
            group = 0;
            ++groups;
        } else {
            // A sign or any other character rules the whole value out, so the advice to drop
            // separators is given only where the remaining digits are clearly the number meant.
            return u"";
        }
    }
    // A number without a separator gives "" as well: there is nothing to advise about it.
    return groups > 0 && group == 3 ? digits : u"";
}

std::string valueShown(const IniEntry& entry) {
    return entry.hasEquals ? shownText(entry.value) : "";
}

// The row's source and line must already be filled in, which checkSettings does before it runs any
// of the checks. An empty value counts as the default here, even though its line is known.
std::string rowWhere(const Row& row) {
    return row.source == Source::File ? "line " + number(row.line) : "its default";
}

// The text that follows a known key at the start of a line without '=' ("Add_To_Tracking_Range: 45"),
// with its known key in *setting; false when the line starts with no known key.
bool keyWithoutEquals(const IniEntry& entry, const Setting** setting, std::u16string* rest) {
    // Tries each known key as the start of the line. The rest that is handed back is what the
    // player most likely meant as the value, which checkLines puts into the line it suggests.
    if (entry.hasEquals || entry.header) return false;
    const Setting* best = nullptr;
    for (const Setting& candidate : settings) {
        size_t length = strlen(candidate.key);
        // Something must follow the key. A line that is the bare key alone is matched by
        // knownSetting before this is asked.
        if (entry.name.size() <= length || !sameName(entry.name.substr(0, length), candidate.key)) continue;
        char16_t next = entry.name[length];
        // A letter, digit or underscore straight after the key means a longer name that merely
        // starts the same way, so "Add_To_Tracking_Range2 45" is not taken for the shorter key. Of
        // the keys that do fit, the longest wins.
        bool partOfName =
            next == u'_' || isDigit(next) || (foldProfileAscii(next) >= 'a' && foldProfileAscii(next) <= 'z');
        if (!partOfName && (!best || length > strlen(best->key))) best = &candidate;
    }
    if (!best) return false;
    size_t at = strlen(best->key);
    // Spaces and colons are skipped in any mixture, so ": 45", " : 45" and " 45" all leave "45".
    while (at < entry.name.size() && (isProfileSpace(entry.name[at]) || entry.name[at] == u':'))
        ++at;
    *setting = best;
    *rest = entry.name.substr(at);
    return true;
}

// ---- the warnings ----

void checkValues(const std::vector<Section>& sections, Report* report) {
    // Goes setting by setting and judges the line its value came from. The rows are changed as
    // well as read: misread is set here, and checkTogether depends on it, so this has to run
    // first.
    for (Row& row : report->rows) {
        const Setting& setting = *row.setting;
        const Section* home = nullptr;
        for (const Section& section : sections)
            if (section.firstOfItsName && section.header && isSection(section, setting.section))
                home = &section;
        // A file without the section, or without the key further down, simply means the default,
        // which is no cause for a warning.
        if (!home) continue;
        const IniEntry* first = nullptr;
        bool twice = false;
        for (const IniEntry* entry : home->keys) {
            if (!sameName(entry->name, setting.key)) continue;
            if (!first) {
                first = entry;
                continue;
            }
            twice = true;
            report->warnings.push_back(std::string(setting.key) + " is given twice in [" + setting.section +
                                       "], on lines " + number(first->line) + " and " + number(entry->line) +
                                       ": only the first counts, so it is " + number(row.read) +
                                       ". Delete the line you do not want.");
        }
        if (!first) continue;
        std::string at = " (line " + number(first->line) + ")";
        // When the key is also given twice, the warning above has already said which value is
        // used, so a second one about the empty first line is left out.
        if (row.source == Source::EmptyValue && !twice) {
            report->warnings.push_back(
                first->hasEquals
                    ? std::string(setting.key) + "=" + at + " has no value after its =, so Tarrow uses " +
                          number(row.read) +
                          " (its default). Write the value after the =, or delete the line."
                    : std::string(setting.key) + at + " has no = and no value, so Tarrow uses " +
                          number(row.read) + " (its default). Write it as " + setting.key + "=" +
                          number(setting.defaultValue) + ", with the value you want, or delete the line.");
            continue;
        }
        // From here on the value came from the file, and the tests go from harmless to harmful.
        // Each harmless spelling continues before misread is set, so checkTogether can still build
        // on its value.
        if (row.source != Source::File) continue;
        if (readsAsItLooks(first->value, row.read)) {
            // A flag written as 2 or -1 works, so this is a note and not a warning. The wording is
            // asked for with 1, the value that stands for "on".
            if (setting.flag && row.read != 0 && row.read != 1)
                report->notes.push_back(std::string(setting.key) + " is " + number(row.read) + at +
                                        ": any value but 0 switches it on, so " + meaning(setting, 1) +
                                        ". Write 1 to make that plain.");
            continue;
        }
        if (quotedAsItLooks(first->value, row.read)) {
            report->notes.push_back(std::string(setting.key) + " = " + valueShown(*first) + at +
                                    ": Tarrow reads " + number(row.read) +
                                    ". Windows drops the quotes around a value, so they do no harm.");
            continue;
        }
        if (numberThenNote(first->value, row.read)) {
            report->notes.push_back(std::string(setting.key) + " = " + valueShown(*first) + at +
                                    ": Tarrow reads " + number(row.read) +
                                    " and ignores the rest. Windows takes a note only on a line of its own, "
                                    "starting with ;, so put your notes there.");
            continue;
        }
        // Whatever gets this far reads as something other than it seems to say. The row is marked
        // before the kinds of mistake are told apart, so that every branch below leaves it marked.
        row.misread = true;
        int64_t looks = 0;
        // Too large means the whole value is one plain number, short enough to be read in full,
        // and outside 32 bits. "4294967341" qualifies: it is 2^32 + 45, so what is left of it in
        // 32 bits is 45. A longer run of digits goes to the general warning, which explains the
        // cut after 29 characters.
        size_t length = plainNumber(first->value, 0, &looks);
        if (length > 0 && length == first->value.size() && length <= readValueLength &&
            (looks > INT32_MAX || looks < INT32_MIN)) {
            report->warnings.push_back(
                std::string(setting.key) + " = " + valueShown(*first) + at +
                " is too large for Tarrow to hold: the number wraps round and reads as " + number(row.read) +
                ": " + meaning(setting, row.effect) + ". " +
                (setting.flag ? std::string("Write 1 to switch it on, or 0 to switch it off.")
                              : "The largest value that means anything here is " + number(INT32_MAX) +
                                    "; write the value you want in plain digits, such as " +
                                    number(setting.defaultValue) + " (the default)."));
            continue;
        }
        std::string warning = std::string(setting.key) + " = " + valueShown(*first) + at + " reads as " +
                              number(row.read) + ": " + meaning(setting, row.effect) + ".";
        if (first->value.size() > readValueLength)
            warning += " Windows reads only the first " + number(readValueLength) + " characters of a value.";
        // Characters the player cannot see explain a misreading better than anything visible does,
        // so the hint about ; is given only when there are none.
        std::string invisible = invisibleNote(first->value);
        if (!invisible.empty())
            warning += " " + invisible;
        else if (!first->value.empty() && (first->value[0] == u';' || first->value[0] == u'#'))
            warning += " A ; starts a note only at the start of a line; after the = it is part of the value.";
        // A flag never gets the advice to write plain digits, because "1,200" is not a sensible
        // answer for a switch; it falls through to its own way of writing.
        std::u16string digits = groupedDigits(first->value);
        if (!digits.empty() && !setting.flag)
            warning += " Write it in plain digits, with nothing between them: " + shownText(digits) + ".";
        else
            warning += " " + howToWrite(setting);
        report->warnings.push_back(warning);
    }
}

// Goes line by line, where checkValues goes setting by setting, and finds what was written but
// never reaches a setting. Lines that are read from the right place are passed over, so the two do
// not report the same line twice.
void checkLines(const std::vector<Section>& sections, Report* report) {
    for (const Section& section : sections) {
        const char* known = nullptr;
        for (const Setting& setting : settings)
            if (section.header && isSection(section, setting.section)) known = setting.section;
        const IniEntry* header = section.header;
        // A ] inside the name means the line held more than one. For "[Name] see [x]" the name
        // runs to the last bracket, as "Name] see [x", and the part before the first ] is what the
        // player meant. Without a header, or without such a bracket, this is npos and no setting
        // is looked up.
        size_t bracket = header ? header->name.find(u']') : std::u16string::npos;
        const Setting* named = nullptr; // a known section before a ']' in the name
        for (const Setting& setting : settings)
            if (bracket != std::u16string::npos && sameName(header->name.substr(0, bracket), setting.section))
                named = &setting;
        // This comes before the general case because the section meant is known exactly; the
        // nearest-name guess would compare the whole overlong name instead.
        if (header && !known && named) {
            report->warnings.push_back(
                "[" + shownText(header->name) + "]" +
                (header->after.empty() ? "" : " " + shownText(header->after)) + " (line " +
                number(header->line) +
                "): Windows takes a section's name up to the last ] on its "
                "line, so this header names a section \"" +
                shownText(header->name) +
                "\", which Tarrow does not know, and nothing under it is read. Write the header alone, as [" +
                named->section + "], and put the note on a line of its own.");
        } else if (header && !known) {
            std::string name = shownText(section.header->name);
            report->warnings.push_back(
                sectionShown(section) + " (line " + number(section.header->line) +
                ") is not a section Tarrow knows, so nothing under it is read. Did you mean [" +
                nearestSection(name) + "]?" + (invisibleNote(section.header->name).empty() ? "" : " ") +
                invisibleNote(section.header->name));
        }
        if (header && !header->after.empty()) {
            const std::u16string& after = header->after;
            // Without an = the position is npos, and substr then takes the whole text, so a bare
            // key after the header is recognised too.
            size_t equals = after.find(u'=');
            const Setting* setting = knownSetting(captured(after.substr(0, equals)));
            std::string at = " (line " + number(header->line) + ")";
            if (after[0] == u';' || after[0] == u'#') {
                // Under an unknown header the note is passed over: the warning about the header
                // itself matters more, and has been given above.
                if (known)
                    report->notes.push_back(sectionShown(section) + " " + shownText(after) + at +
                                            ": Windows reads nothing after a header's ], so the note does no "
                                            "harm; it is clearer on a line of its own.");
            } else if (setting) {
                // The rows stand in the same order as the settings table, one for each entry, so a
                // setting's place in the table is also its row's place in the report.
                const Row& row = report->rows[setting - settings];
                report->warnings.push_back(
                    shownText(after) + at + " stands on the line of the header " + sectionShown(section) +
                    ", after its ], where Windows reads nothing, so Tarrow uses " + number(row.read) + " (" +
                    rowWhere(row) + "). Move it to a line of its own below " + sectionShown(section) + ".");
            } else {
                report->warnings.push_back(shownText(after) + at + " follows the header " +
                                           sectionShown(section) +
                                           " on its line, where Windows reads nothing, so it does nothing. "
                                           "Put it on a line of its own, or delete it.");
            }
        }
        // The order of these tests matters. Notes and retired keys go first, wherever they stand;
        // then known keys in the right and the wrong section; then malformed lines; and the guess
        // at a misspelling comes last, since it would find a nearest name for anything.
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
            const Setting* missingEquals = nullptr;
            std::u16string rest;
            if (setting && isSection(section, setting->section)) {
                if (section.firstOfItsName) continue; // read, or given twice: see checkValues
                const Row& row = report->rows[setting - settings];
                report->warnings.push_back(
                    name + at + " is in a second " + sectionShown(section) +
                    " section, which Tarrow does not read, so it uses " + number(row.read) + " (" +
                    rowWhere(row) + "). Move it into the first " + sectionShown(section) + " section.");
            } else if (setting) {
                const Row& row = report->rows[setting - settings];
                // A known key above every header has no section to name, and sectionShown must not
                // be called for it.
                std::string where = section.header ? "under " + sectionShown(section) : "above every section";
                report->warnings.push_back(
                    name + at + " is " + where + ", where it is not read, so Tarrow uses " +
                    number(row.read) + " (" + rowWhere(row) + "). Move it under [" + setting->section + "].");
            } else if (entry->name.empty()) {
                // Catches a line such as "=45". It has to come before the test for [ below, which
                // looks at the first character of the name.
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
            } else if (keyWithoutEquals(*entry, &missingEquals, &rest)) {
                // The player did use a real key here, so the row tells which value is in force
                // instead, and the suggested line is built from that key and the text after it.
                const Row& row = report->rows[missingEquals - settings];
                report->warnings.push_back(name + at + " has no =, so Tarrow does not read it and uses " +
                                           number(row.read) + " (" + rowWhere(row) + "). Write it as " +
                                           missingEquals->key + "=" + shownText(rest) + ".");
            } else {
                const Setting& nearest = nearestSetting(name);
                std::string invisible = invisibleNote(entry->name);
                report->warnings.push_back(
                    name + at + " is not a setting Tarrow knows, so it does nothing. Did you mean " +
                    nearest.key + " (under [" + nearest.section + "])?" +
                    (invisible.empty() ? "" : " " + invisible));
            }
        }
    }
}

// Advice on how settings work together, from values that read as they look: advice built on a
// misread value would only stack a second mistake on the first.
void checkTogether(Report* report) {
    // Rebuilt from the rows, so that the checks below can look a setting up by its member pointer,
    // the way the table's cross-references name it. The flags are needed beside the numbers
    // because they decide which ranges matter.
    SharedState effect{};
    bool misread[settingCount] = {};
    for (const Row& row : report->rows) {
        if (row.setting->flag)
            effect.*row.setting->flag = row.effect != 0;
        else
            effect.*row.setting->value = row.effect;
        misread[row.setting - settings] = row.misread;
    }

    // Finds the place in the table from the address, so it must be given a reference to an element
    // of settings; a copy would give a meaningless index.
    auto sound = [&](const Setting& setting) { return !misread[&setting - settings]; };
    // The frame rate's setting, and the flag it acts under: the governor's.
    const Setting& fps = *std::find_if(std::begin(settings), std::end(settings), [](const Setting& s) {
        return s.unit == SettingUnit::FramesPerSecond;
    });
    // Both searches are dereferenced at once, without a test for finding nothing. The table
    // therefore has to keep a setting measured in frames per second, and a flag that this setting
    // names in onlyWhile.
    const Setting& governor = *std::find_if(std::begin(settings), std::end(settings), [&](const Setting& s) {
        return s.flag && s.flag == fps.onlyWhile;
    });
    bool backsOff = effect.*governor.flag;
    // Also used without a test for the end: a pair's deletionRange must belong to some setting in
    // the table.
    auto rowOf = [](int32_t SharedState::*value) {
        return std::find_if(std::begin(settings), std::end(settings),
                            [&](const Setting& s) { return s.value == value; });
    };

    // What each range serves: an add range the categories that name it; a deletion range every one.
    bool anyKept = false;
    for (const Setting& setting : settings)
        anyKept = anyKept || (isCategory(setting) && effect.*setting.flag);
    if (!anyKept) {
        std::string keys;
        for (const Setting& setting : settings)
            if (isCategory(setting)) keys += std::string(keys.empty() ? "" : ", ") + setting.key;
        report->warnings.push_back("Every category is off (" + keys +
                                   "), so Tarrow keeps nothing at all and only counts frames. Set the "
                                   "ones you want kept to 1.");
        // With nothing kept, advice about ranges and frame rates would be beside the point, so
        // this one warning stands alone.
        return;
    }
    // A range that no category names counts as used. One that categories do name is used while at
    // least one of them is on: with two sharing it, switching one off still leaves advice about it
    // worth giving.
    auto used = [&](const Setting& range) {
        bool named = false, on = false;
        for (const Setting& category : settings)
            if (isCategory(category) && category.addRange == range.value) {
                named = true;
                on = on || effect.*category.flag;
            }
        return !named || on;
    };

    for (const Setting& range : settings) {
        if (range.unit != SettingUnit::Distance) continue;
        int32_t value = effect.*range.value;
        // A misread range is skipped because checkValues has already warned about it and said what
        // it does; a range for categories that are off is skipped because it has no effect.
        if (value > 0 || !sound(range) || !used(range)) continue;
        report->warnings.push_back(std::string(range.key) + " is " + number(value) + ": " +
                                   meaning(range, value) + ". Set it above 0; the default is " +
                                   number(range.defaultValue) + ".");
    }
    // An add range above the deletion range's floor: the governor walks the live range below it, after
    // a poor stretch for a while, and within its dip every few seconds even at a good frame rate.
    struct Churn {
        std::vector<std::string> keys;
        bool dips = false;
    };
    // One slot for each setting, filled while the pairs are walked and reported afterwards. An add
    // range paired with more than one deletion range then brings a single warning that names them
    // together.
    Churn churnOf[settingCount];
    for (const Setting& addRange : settings) {
        for (const RangePair& pair : addRange.pairs) {
            // An unused slot among a setting's pairs has no deletion range.
            if (!pair.deletionRange) continue;
            const Setting& deletionRange = *rowOf(pair.deletionRange);
            int32_t adding = effect.*addRange.value, deleting = effect.*deletionRange.value;
            // A range of 0 or less is left out, since comparing distances says nothing useful
            // about one that is switched off or invalid.
            if (deleting <= 0 || adding <= 0 || !used(addRange)) continue;
            if (!sound(addRange) || !sound(deletionRange)) continue;
            // This overlap is there all the time. With 80 for adding and 60 for deleting, a thing
            // 70 away is near enough to be taken in and far enough to be handed back. Equal values
            // do not overlap.
            if (adding > deleting) {
                report->warnings.push_back(
                    std::string(addRange.key) + " (" + number(adding) + ") is above " + deletionRange.key +
                    " (" + number(deleting) + "): " + pair.thingThere + " between " + number(deleting) +
                    " and " + number(adding) + " away is kept and handed back again, over and over. Set " +
                    addRange.key + " to " + number(deleting) + " or less, or " + deletionRange.key + " to " +
                    number(adding) + " or more.");
            } else if (backsOff && adding > deletionRangeFloor) {
                // Here the ranges are in order as set, and overlap only once the deletion range
                // has shrunk. That needs the governor on and an add range above the floor the
                // shrinking stops at.
                Churn& churn = churnOf[&addRange - settings];
                churn.keys.push_back(std::string(deletionRange.key) + " (" + number(deleting) + ")");
                // True if the small regular dip alone is enough for any of the pairs. With 95 for
                // adding and 100 for deleting, that is so when the dip is more than 5.
                churn.dips = churn.dips || adding > deleting - rangeDipAtGoodFrameRate;
            }
        }
    }
    for (const Setting& range : settings) {
        const Churn& churn = churnOf[&range - settings];
        if (churn.keys.empty()) continue;
        int32_t adding = effect.*range.value;
        // The sentence is made for one or two deletion ranges, and the choice between "it" and
        // "them" below follows the same count. If a setting is ever given a third pair, its name
        // has to be added here.
        std::string ranges = churn.keys[0] + (churn.keys.size() > 1 ? " and " + churn.keys[1] : "");
        report->warnings.push_back(
            std::string(range.key) + " is " + number(adding) + ", above " + number(deletionRangeFloor) +
            ". When the frame rate drops, Tarrow shrinks " + ranges + " toward " +
            number(deletionRangeFloor) + " and grows " + (churn.keys.size() > 1 ? "them" : "it") +
            " back slowly, so after a poor stretch " + range.takesIn + " between " +
            number(deletionRangeFloor) + " and " + number(adding) +
            " away are kept and handed back again, over and over, until the range has grown back." +
            (churn.dips
                 ? " Even at a good frame rate the ranges dip by up to " + number(rangeDipAtGoodFrameRate) +
                       " every few seconds, which is enough to do the same at the edge of " + number(adding) +
                       "."
                 : "") +
            " Set " + range.key + " to " + number(deletionRangeFloor) + " or less, or " + governor.key +
            "=0 if you would rather Tarrow never backed off.");
    }
    // The accepted frame rate matters only while Tarrow backs off, so with that switched off there
    // is nothing more to say.
    if (!backsOff) return;
    int32_t lowest = effect.*fps.value;
    if (lowest <= 0 && sound(fps))
        report->warnings.push_back(std::string(fps.key) + " is " + number(lowest) + ": " +
                                   meaning(fps, lowest) + ". Set it to the frame rate you accept, such as " +
                                   number(fps.defaultValue) + ", or set " + governor.key +
                                   "=0 if you want Tarrow never to back off.");
    // A second counts as good only with more frames than this; a game held at 60 by V-Sync or a cap
    // draws 60 at most, so 60 is almost never good there. 60 is the commonest cap. Judged on what the
    // plugin reads, however the value is written.
    const int32_t commonFrameCap = 60;
    if (lowest >= commonFrameCap)
        report->warnings.push_back(
            std::string(fps.key) + " is " + number(lowest) +
            ": a second counts as good only when more than " + number(lowest) +
            " frames are drawn in it. With V-Sync or a frame cap at " + number(lowest) +
            " or below, that almost never happens, so Tarrow keeps almost nothing new and shrinks its "
            "ranges. "
            "If your game runs well above " +
            number(lowest) +
            " fps, this does not apply. Otherwise write a rate below your cap that you can live with, such "
            "as " +
            number(fps.defaultValue) + " (the default) or " + number(commonFrameCap - 10) + ".");
}

} // namespace

// Puts two views of the same file side by side: readPath goes through the plugin's own reader, for
// what is really read, and bytes is parsed here, for what the player wrote. Both must be the same
// contents, or lines and values will not match. The rows come first, since every check and every
// early return below draws on them.
Report checkSettings(const char* readPath, const std::string& bytes) {
    Report report;
    loadSharedState(readPath); // the plugin's own load sequence gives the effect of each value
    // Windows reads UTF-8 without its mark byte by byte; the player wrote, and sees, the letters.
    bool utf8 = utf8WithoutMark(bytes);
    // The sections built next point into this vector, so it must stay alive and unchanged until
    // the last check has run.
    std::vector<IniEntry> entries = readIniEntries(bytes, utf8);
    std::vector<Section> sections = sectionsOf(entries);

    // One row for each setting, in table order, whether or not the file mentions it. The checks
    // find rows by that position, so nothing may be skipped or sorted here.
    for (const Setting& setting : settings) {
        Row row{&setting, 0, 0, Source::MissingSection, 0, false, ""};
        // Asked twice, with two different defaults, to learn where the value comes from. If the
        // file says 45 and the default is 45, both answers are 45, so it is the file's. If the
        // file lacks it, the answers are 45 and 46, and the difference gives it away. Comparing
        // with the default alone could not tell the two cases apart.
        row.read = readSettingInt(setting.section, setting.key, setting.defaultValue, readPath);
        // A value from the file does not depend on the default asked with.
        int32_t other = readSettingInt(setting.section, setting.key, setting.defaultValue + 1, readPath);
        // What the plugin ends up with after its load, which may differ from the number read; a
        // flag is brought down to 0 or 1.
        row.effect = setting.flag ? (sharedState.*setting.flag ? 1 : 0) : sharedState.*setting.value;

        const IniEntry* first = nullptr;
        for (const Section& section : sections) {
            // Matches only the first section of the name, so that the line shown is the one the
            // value was read from.
            if (!section.header || !section.firstOfItsName || !isSection(section, setting.section)) continue;
            row.source = Source::MissingKey;
            for (const IniEntry* entry : section.keys)
                if (sameName(entry->name, setting.key) && !first) first = entry;
        }
        if (first) row.line = first->line;
        // The reader's answer decides, and the parsed lines only explain it. When the two answers
        // differ although the key is there, the reader fell back on the default, which is reported
        // as an empty value.
        if (other == row.read)
            row.source = Source::File;
        else if (first)
            row.source = Source::EmptyValue;

        // A range already below the floor has no room to shrink. This is only a remark on the row,
        // as nothing is wrong with the setting; 0 and less are left to the warnings.
        if (setting.ceiling)
            if (row.effect > 0 && row.effect < deletionRangeFloor)
                row.remark =
                    "below " + number(deletionRangeFloor) + ", so it never shrinks when the frame rate drops";
        report.rows.push_back(row);
    }

    // Worked out once all the rows are known, for the two early returns below: it decides whether
    // they say that some values still count or that every default is in use.
    bool anyFromFile = false;
    for (const Row& row : report.rows)
        anyFromFile = anyFromFile || row.source == Source::File;
    if (isRichText(bytes)) {
        // Its codes would bring a warning a line, none of them to the point.
        report.warnings.push_back(
            std::string("This file is saved in rich-text format, as WordPad saves a document, not as plain "
                        "text. Tarrow reads its lines as they are, formatting codes and all, so ") +
            (anyFromFile ? "only the values marked as from the file above are read"
                         : "it reads no setting from it and uses every default") +
            ". Open it in Notepad and write the settings as plain text, or in WordPad save it again as "
            "\"Text Document\".");
        return report;
    }
    std::string notText = notTextReason(bytes);
    if (!notText.empty()) {
        // Its "lines" would bring a warning each, none of them to the point.
        bool utf16 = notText.find("UTF-16") != std::string::npos;
        report.warnings.push_back(notText +
                                  (anyFromFile
                                       ? ". Tarrow still reads the values marked as from the file above"
                                       : ". Tarrow reads no setting from it, so it uses every default") +
                                  (utf16 ? ". Open it in Notepad and save it again with the encoding UTF-8."
                                         : ". Put the KelmTarrow.ini from Tarrow's zip in its place."));
        // The rows stay in the report, so the player still sees the values in force; only the
        // line-by-line checks are left out.
        return report;
    }
    if (utf8) {
        const IniEntry* where = nullptr;
        bool inSetting = false; // not in a note alone
        for (const IniEntry& entry : entries) {
            bool beyond = false;
            for (char16_t unit : entry.name + entry.value + entry.after)
                beyond = beyond || unit >= 0x80;
            if (!beyond) continue;
            // The line to show: the first whose reading it changes, else the first note.
            if (!where || (!inSetting && !isNote(entry))) where = &entry;
            // Must come after the choice above, which needs to know whether an earlier line had
            // already counted as a setting. Set first, it would keep the note as the line to show.
            if (!isNote(entry)) inSetting = true;
        }
        std::string text =
            where ? shownText(where->header ? where->name
                                            : where->name + (where->hasEquals ? u"=" + where->value : u""))
                  : "";
        std::string said =
            "This file is saved as UTF-8 without the mark at its start that tells Windows so, and it "
            "holds letters beyond plain ASCII" +
            (where ? " (line " + number(where->line) + ": " + text + ")" : std::string()) +
            ". Windows reads such a file in the ANSI code page, byte by byte, so each of those "
            "letters reads as two or three others. ";
        // The same explanation opens both messages; only a line that is not a note makes it a
        // warning, since a note is not read whatever its letters turn into.
        if (inSetting)
            report.warnings.push_back(said +
                                      "In a name or a value that changes what Tarrow reads. Keep the file in "
                                      "plain ASCII, or save it in Notepad with the encoding ANSI.");
        else
            report.notes.push_back(said + "In a note that does no harm; to be safe, keep notes in plain "
                                          "ASCII, or save the file in Notepad with the encoding ANSI.");
    }
    // checkValues has to come before checkTogether, which relies on the misread marks it leaves in
    // the rows. The order is also the order in which the player reads the warnings: single values,
    // then stray lines, then how the settings work together.
    checkValues(sections, &report);
    checkLines(sections, &report);
    checkTogether(&report);
    return report;
}

} // namespace tarrowcheck
