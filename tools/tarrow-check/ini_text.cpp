// The lines of an INI file as Windows' profile reader sees them (the rules of
// src/host/profile_reader.cpp, which is checked against Wine): the same decoding, the same line
// ends, the same trimming of names and values.
#include "check.h"

namespace tarrowcheck {

namespace {

bool isProfileSpace(char16_t unit) {
    return (unit >= 0x09 && unit <= 0x0d) || unit == 0x1a || unit == 0x20;
}

char16_t fromCodePage1252(unsigned char byte) {
    static const char16_t high[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                      0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                      0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                      0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : byte;
}

void appendPoint(std::u16string* units, uint32_t point) {
    if (point < 0x10000) {
        units->push_back(static_cast<char16_t>(point));
    } else {
        units->push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
        units->push_back(static_cast<char16_t>(0xdc00 + (point & 0x3ff)));
    }
}

// UTF-8 after its mark; a broken sequence is one U+FFFD and never swallows the byte that broke it.
void decodeUtf8(const std::string& bytes, size_t at, std::u16string* units) {
    uint32_t point = 0;
    int needed = 0;
    unsigned char low = 0x80, high = 0xbf;
    for (; at < bytes.size(); ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (needed) {
            if (byte >= low && byte <= high) {
                point = (point << 6) | (byte & 0x3f);
                low = 0x80;
                high = 0xbf;
                if (--needed == 0) appendPoint(units, point);
                continue;
            }
            needed = 0;
            units->push_back(0xfffd);
        }
        low = 0x80;
        high = 0xbf;
        if (byte < 0x80) {
            units->push_back(byte);
        } else if (byte >= 0xc2 && byte <= 0xdf) {
            point = byte & 0x1f;
            needed = 1;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            point = byte & 0x0f;
            needed = 2;
            if (byte == 0xe0) low = 0xa0;
            if (byte == 0xed) high = 0x9f;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            point = byte & 0x07;
            needed = 3;
            if (byte == 0xf0) low = 0x90;
            if (byte == 0xf4) high = 0x8f;
        } else {
            units->push_back(0xfffd);
        }
    }
    if (needed) units->push_back(0xfffd);
}

std::u16string decoded(const std::string& bytes) {
    std::u16string units;
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && byteAt(0) == 0xef && byteAt(1) == 0xbb && byteAt(2) == 0xbf) {
        decodeUtf8(bytes, 3, &units);
    } else if (bytes.size() >= 2 &&
               ((byteAt(0) == 0xff && byteAt(1) == 0xfe) || (byteAt(0) == 0xfe && byteAt(1) == 0xff))) {
        bool little = byteAt(0) == 0xff;
        size_t at = 2;
        for (; at + 1 < bytes.size(); at += 2)
            units.push_back(little ? static_cast<char16_t>(byteAt(at) | byteAt(at + 1) << 8)
                                   : static_cast<char16_t>(byteAt(at) << 8 | byteAt(at + 1)));
        // An odd last byte reads as a unit of its own, as Wine reads it.
        if (at < bytes.size()) units.push_back(byteAt(at));
    } else {
        for (size_t i = 0; i < bytes.size(); ++i)
            units.push_back(fromCodePage1252(byteAt(i)));
    }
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
        while (end < units.size() && units[end] != u'\n' && units[end] != u'\r')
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
        char16_t a = name[i], b = static_cast<unsigned char>(known[i]);
        if (a >= 'A' && a <= 'Z') a += 32;
        if (b >= 'A' && b <= 'Z') b += 32;
        if (a != b) return false;
    }
    return i == name.size();
}

} // namespace tarrowcheck
