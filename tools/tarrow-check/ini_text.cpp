// The lines of an INI file as Windows' profile reader sees them: the units come from the plugin's own
// reader (src/host/profile_reader.cpp, which is checked against Wine), and the lines, names and values
// are split and trimmed by its rules.
#include "check.h"
#include "host/profile_reader.h"

namespace tarrowcheck {

namespace {

// The units that the plugin's reader sees.
std::u16string decoded(const std::string& bytes) {
    std::u16string units;
    ProfileTextDecoder decoder;
    startProfileDecoding(&decoder);
    uint16_t got[mostUnitsPerByte];
    for (char byte : bytes) {
        size_t count = profileUnitsFromByte(&decoder, static_cast<unsigned char>(byte), got);
        units.append(got, got + count);
    }
    size_t count = endProfileDecoding(&decoder, got);
    units.append(got, got + count);
    return units;
}

// A name or a value as the reader captures it: leading spaces skipped; then up to its first NUL,
// or, without a NUL, with its trailing spaces dropped.
std::u16string captured(const std::u16string& text) {
    size_t start = 0;
    while (start < text.size() && isProfileSpace(text[start]))
        ++start;
    size_t nul = text.find(u'\0', start);
    if (nul != std::u16string::npos) return text.substr(start, nul - start);
    size_t end = text.size();
    while (end > start && isProfileSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

std::vector<IniEntry> readIniEntries(const std::string& bytes) {
    std::vector<IniEntry> entries;
    std::u16string units = decoded(bytes);
    int lineNumber = 1;
    size_t at = 0;
    while (at <= units.size()) {
        size_t end = at;
        while (end < units.size() && !isProfileLineEnd(units[end]))
            ++end;
        std::u16string line = units.substr(at, end - at);
        size_t first = 0;
        while (first < line.size() && isProfileSpace(line[first]))
            ++first;
        if (first < line.size()) {
            IniEntry entry{lineNumber, false, false, {}, {}};
            size_t close = line.rfind(u']');
            if (line[first] == u'[' && close != std::u16string::npos && close > first) {
                entry.header = true; // the name runs to the line's last ']'
                entry.name = captured(line.substr(first + 1, close - first - 1));
            } else {
                size_t equals = line.find(u'=', first);
                entry.hasEquals = equals != std::u16string::npos;
                entry.name =
                    captured(line.substr(first, entry.hasEquals ? equals - first : std::u16string::npos));
                if (entry.hasEquals) entry.value = captured(line.substr(equals + 1));
            }
            entries.push_back(entry);
        }
        if (end >= units.size()) break;
        // CR LF is one line end; a lone CR or LF is one too.
        if (units[end] == u'\r' && end + 1 < units.size() && units[end + 1] == u'\n') ++end;
        ++lineNumber;
        at = end + 1;
    }
    return entries;
}

std::string shownText(const std::u16string& units) {
    std::string text;
    for (char16_t unit : units)
        text.push_back(unit >= 0x20 && unit < 0x7f ? static_cast<char>(unit) : '?');
    return text;
}

bool sameName(const std::u16string& name, const char* known) {
    size_t i = 0;
    for (; known[i]; ++i) {
        if (i >= name.size()) return false;
        if (foldProfileAscii(name[i]) != foldProfileAscii(static_cast<unsigned char>(known[i]))) return false;
    }
    return i == name.size();
}

} // namespace tarrowcheck
