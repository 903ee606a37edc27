// The lines of an INI file as Windows' profile reader sees them: the units come from the plugin's own
// reader (src/host/profile_reader.cpp, which is checked against Wine), and the lines, names and values
// are split and trimmed by its rules. Then how their text is shown to a player, and whether the bytes
// are text at all.
#include <stdio.h>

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

std::vector<IniEntry> readIniEntries(const std::string& bytes, bool asUtf8) {
    std::vector<IniEntry> entries;
    std::u16string units = decoded(asUtf8 ? "\xef\xbb\xbf" + bytes : bytes);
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
            IniEntry entry{lineNumber, false, false, {}, {}, {}};
            size_t close = line.rfind(u']');
            if (line[first] == u'[' && close != std::u16string::npos && close > first) {
                entry.header = true; // the name runs to the line's last ']'
                entry.name = captured(line.substr(first + 1, close - first - 1));
                entry.after = captured(line.substr(close + 1));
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

namespace {

struct InvisibleName {
    char16_t unit;
    const char* name;
};
// Characters that look like nothing, or like a plain space, on a player's screen.
const InvisibleName invisibleNames[] = {
    {0x0000, "NUL"},
    {0x0009, "tab"},
    {0x00A0, "no-break space"},
    {0x00AD, "soft hyphen"},
    {0x2007, "figure space"},
    {0x200B, "zero-width space"},
    {0x200C, "zero-width non-joiner"},
    {0x200D, "zero-width joiner"},
    {0x200E, "left-to-right mark"},
    {0x200F, "right-to-left mark"},
    {0x202F, "narrow no-break space"},
    {0x2060, "word joiner"},
    {0x3000, "ideographic space"},
    {0xFEFF, "byte-order mark"},
};

std::string hexUnit(uint32_t unit) {
    char text[16];
    snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(unit));
    return text;
}

// The bracketed name of an invisible or control character, or "" for one that shows.
std::string invisibleName(char16_t unit) {
    for (const InvisibleName& known : invisibleNames)
        if (known.unit == unit) return known.name;
    if (unit < 0x20 || (unit >= 0x7f && unit < 0xa0)) return "control character " + hexUnit(unit);
    if (unit >= 0x2000 && unit <= 0x200A) return "wide space " + hexUnit(unit);
    return "";
}

void appendUtf8(std::string* text, uint32_t point) {
    if (point < 0x80) {
        text->push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        text->push_back(static_cast<char>(0xC0 | (point >> 6)));
        text->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | (point >> 12)));
        text->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | (point >> 18)));
        text->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

bool isSurrogate(char16_t unit, char16_t low, char16_t high) {
    return unit >= low && unit <= high;
}

} // namespace

std::string shownText(const std::u16string& units) {
    const size_t longest = 40, cutTo = 30; // a value longer than a line is not read by anyone
    size_t shown = units.size() > longest ? cutTo : units.size();
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        char16_t unit = units[i];
        std::string name = invisibleName(unit);
        if (!name.empty()) {
            text += "[" + name + "]";
        } else if (isSurrogate(unit, 0xD800, 0xDBFF) && i + 1 < units.size() &&
                   isSurrogate(units[i + 1], 0xDC00, 0xDFFF)) {
            appendUtf8(&text, 0x10000 + ((unit - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (isSurrogate(unit, 0xD800, 0xDFFF)) {
            text += "[" + hexUnit(unit) + "]"; // half of a pair
        } else {
            appendUtf8(&text, unit);
        }
    }
    if (shown < units.size()) text += "... (" + std::to_string(units.size()) + " characters in all)";
    return text;
}

std::string invisibleNote(const std::u16string& units) {
    for (char16_t unit : units) {
        if (unit == 0x0009 || unit == 0x0000) continue; // tabs are plain; a NUL ends the text
        std::string name = invisibleName(unit);
        if (name.empty()) continue;
        return "It holds a " + name + " (" + hexUnit(unit) +
               "), a character that does not show, as text copied from a web page or a document "
               "often does. Delete it and type that part again.";
    }
    return "";
}

std::string notTextReason(const std::string& bytes) {
    if (bytes.empty()) return "";
    bool utf16Mark = bytes.size() >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') ||
                                           (bytes[0] == '\xfe' && bytes[1] == '\xff'));
    if (utf16Mark) {
        std::u16string units = decoded(bytes);
        return units.find(u'\0') == std::u16string::npos ? "" : "This file holds bytes that no text has";
    }
    size_t nul = 0, nulAtOdd = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        ++nul;
        if (i % 2 == 1) ++nulAtOdd;
    }
    if (nul == bytes.size())
        return "This file holds nothing but NUL bytes, as a save cut short by a crash leaves";
    size_t pairs = bytes.size() / 2;
    if (nul > 0 && pairs > 0 && (nulAtOdd * 10 >= pairs * 9 || (nul - nulAtOdd) * 10 >= pairs * 9))
        return "This file is saved as UTF-16 (\"Unicode\") without the mark at its start that tells "
               "Windows so, so Windows reads it as plain text, which it is not";
    // A program, an archive or a picture gives itself away in its first bytes, whatever its length;
    // a stray byte further on is one a text editor left, and the reader reads past it.
    const size_t head = 16;
    for (size_t i = 0; i < bytes.size() && i < head; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0 || ((byte < 0x20 || byte == 0x7f) && !isProfileSpace(byte)))
            return "This file holds bytes that no text has";
    }
    return "";
}

bool isRichText(const std::string& bytes) {
    return bytes.compare(0, 5, "{\\rtf") == 0;
}

bool utf8WithoutMark(const std::string& bytes) {
    if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) return false;
    bool beyondAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t more = lead < 0x80                   ? 0
                      : lead >= 0xc2 && lead < 0xe0 ? 1
                      : lead >= 0xe0 && lead < 0xf0 ? 2
                      : lead >= 0xf0 && lead < 0xf5 ? 3
                                                    : 9;
        if (more == 9 || i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
        beyondAscii = beyondAscii || more > 0;
        i += more + 1;
    }
    return beyondAscii;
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
