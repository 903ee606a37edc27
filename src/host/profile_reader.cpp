// A streaming reader that does what Wine's profile code does, one unit at a time: the text is decoded to
// UTF-16 code units (by its byte-order mark: UTF-8, UTF-16LE, UTF-16BE, else code page 1252), split into
// lines at CR and LF, and names are compared ASCII-case-insensitively. Only the first section with
// the asked name is searched and the first matching key in it wins. The value goes through a
// 30-unit buffer (29 units and a terminator) before RtlUnicodeStringToInteger parses it.
#include "profile_reader.h"

#include <stdio.h>
#include <string.h>

// ---- decoding ----

namespace {

// The ANSI code page 1252; Wine maps its five unassigned bytes to the same code points.
uint32_t unitFromCodePage1252(unsigned char byte) {
    static const uint16_t high[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                      0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                      0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                      0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : byte;
}

size_t utf8Units(ProfileTextDecoder* decoder, unsigned char byte, uint16_t* units) {
    size_t count = 0;
    if (decoder->utf8Needed) {
        if (byte >= decoder->utf8Low && byte <= decoder->utf8High) {
            decoder->utf8Point = (decoder->utf8Point << 6) | (byte & 0x3f);
            decoder->utf8Low = 0x80;
            decoder->utf8High = 0xbf;
            if (--decoder->utf8Needed) return 0;
            uint32_t point = decoder->utf8Point;
            if (point < 0x10000) {
                units[0] = (uint16_t)point;
                return 1;
            }
            units[0] = (uint16_t)(0xd800 + ((point - 0x10000) >> 10));
            units[1] = (uint16_t)(0xdc00 + (point & 0x3ff));
            return 2;
        }
        // A broken sequence never swallows the byte that broke it.
        decoder->utf8Needed = 0;
        units[count++] = 0xfffd;
    }
    decoder->utf8Low = 0x80;
    decoder->utf8High = 0xbf;
    if (byte < 0x80) {
        units[count++] = byte;
    } else if (byte >= 0xc2 && byte <= 0xdf) {
        decoder->utf8Point = byte & 0x1f;
        decoder->utf8Needed = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        decoder->utf8Point = byte & 0x0f;
        decoder->utf8Needed = 2;
        if (byte == 0xe0) decoder->utf8Low = 0xa0;
        if (byte == 0xed) decoder->utf8High = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        decoder->utf8Point = byte & 0x07;
        decoder->utf8Needed = 3;
        if (byte == 0xf0) decoder->utf8Low = 0x90;
        if (byte == 0xf4) decoder->utf8High = 0x8f;
    } else {
        units[count++] = 0xfffd;
    }
    return count;
}

size_t decidedUnits(ProfileTextDecoder* decoder, unsigned char byte, uint16_t* units) {
    switch (decoder->encoding) {
    case ProfileTextEncoding::Utf8:
        return utf8Units(decoder, byte, units);
    case ProfileTextEncoding::Utf16Le:
    case ProfileTextEncoding::Utf16Be:
        if (!decoder->pendingLength) {
            decoder->pending[0] = byte;
            decoder->pendingLength = 1;
            return 0;
        }
        decoder->pendingLength = 0;
        units[0] = decoder->encoding == ProfileTextEncoding::Utf16Le
                       ? (uint16_t)(decoder->pending[0] | byte << 8)
                       : (uint16_t)(decoder->pending[0] << 8 | byte);
        return 1;
    default:
        units[0] = (uint16_t)unitFromCodePage1252(byte);
        return 1;
    }
}

// Bytes held back for a byte-order mark that did not come are code page 1252.
size_t releasedUnits(ProfileTextDecoder* decoder, uint16_t* units) {
    size_t count = decoder->pendingLength;
    decoder->encoding = ProfileTextEncoding::CodePage1252;
    decoder->pendingLength = 0;
    for (size_t i = 0; i < count; ++i)
        units[i] = (uint16_t)unitFromCodePage1252(decoder->pending[i]);
    return count;
}

} // namespace

void startProfileDecoding(ProfileTextDecoder* decoder) {
    memset(decoder, 0, sizeof *decoder);
    decoder->encoding = ProfileTextEncoding::Undecided;
}

// Holds back the first bytes until they show whether a byte-order mark starts the text.
size_t profileUnitsFromByte(ProfileTextDecoder* decoder, unsigned char byte, uint16_t* units) {
    if (decoder->encoding != ProfileTextEncoding::Undecided) return decidedUnits(decoder, byte, units);
    decoder->pending[decoder->pendingLength++] = byte;
    const unsigned char* seen = decoder->pending;
    size_t count = decoder->pendingLength;
    static const unsigned char utf8Mark[3] = {0xef, 0xbb, 0xbf};
    if (memcmp(seen, utf8Mark, count) == 0) {
        if (count < 3) return 0;
        decoder->encoding = ProfileTextEncoding::Utf8;
    } else if (count == 1 && (byte == 0xff || byte == 0xfe)) {
        return 0;
    } else if (count == 2 && seen[0] == 0xff && seen[1] == 0xfe) {
        decoder->encoding = ProfileTextEncoding::Utf16Le;
    } else if (count == 2 && seen[0] == 0xfe && seen[1] == 0xff) {
        decoder->encoding = ProfileTextEncoding::Utf16Be;
    } else {
        return releasedUnits(decoder, units);
    }
    decoder->pendingLength = 0;
    return 0;
}

size_t endProfileDecoding(ProfileTextDecoder* decoder, uint16_t* units) {
    if (decoder->encoding == ProfileTextEncoding::Undecided) return releasedUnits(decoder, units);
    if (decoder->encoding == ProfileTextEncoding::Utf8 && decoder->utf8Needed) {
        decoder->utf8Needed = 0;
        units[0] = 0xfffd;
        return 1;
    }
    // Wine reads a UTF-16 text's odd last byte as the low byte of one more unit, whose high byte lies
    // past its buffer: whatever its heap left there, taken here as zero.
    bool utf16 = decoder->encoding == ProfileTextEncoding::Utf16Le ||
                 decoder->encoding == ProfileTextEncoding::Utf16Be;
    if (utf16 && decoder->pendingLength) {
        decoder->pendingLength = 0;
        units[0] = decoder->pending[0];
        return 1;
    }
    return 0;
}

bool isProfileSpace(uint32_t unit) {
    return (unit >= 0x09 && unit <= 0x0d) || unit == 0x1a || unit == 0x20;
}

bool isProfileLineEnd(uint32_t unit) {
    return unit == '\n' || unit == '\r';
}

uint32_t foldProfileAscii(uint32_t unit) {
    return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit;
}

// ---- the search for one key ----

namespace {

// Longer names make the A-to-W conversion fail inside Windows, which then gives the default.
const size_t longestAskedName = 32766;
// GetPrivateProfileIntW's own buffer, terminator included.
const size_t valueBufferUnits = 30;

// A name asked for, trimmed as Windows trims it.
struct AskedName {
    const unsigned char* text;
    size_t length;
};

AskedName trimmedName(const char* name) {
    const unsigned char* text = (const unsigned char*)name;
    size_t length = strlen(name);
    while (length && isProfileSpace(text[0])) {
        ++text;
        --length;
    }
    while (length && isProfileSpace(text[length - 1]))
        --length;
    AskedName asked = {text, length};
    return asked;
}

// Compares a name in the file, unit by unit, with the asked name. The file's name loses its leading
// and trailing spaces, then ends at its first NUL (spaces just before that NUL stay).
struct NameMatch {
    bool started;
    bool prefixEqual;
    size_t matched;
    bool equalAtLastNonSpace;
    bool cut;
    bool equalAtCut;
};

void startName(NameMatch* match, const AskedName* asked) {
    match->started = false;
    match->prefixEqual = true;
    match->matched = 0;
    match->equalAtLastNonSpace = asked->length == 0;
    match->cut = false;
    match->equalAtCut = false;
}

void nameUnit(NameMatch* match, const AskedName* asked, uint32_t unit) {
    if (match->cut) return;
    if (!match->started) {
        if (isProfileSpace(unit)) return;
        match->started = true;
    }
    if (unit == 0) {
        match->cut = true;
        match->equalAtCut = match->prefixEqual && match->matched == asked->length;
        return;
    }
    if (match->prefixEqual) {
        if (match->matched < asked->length &&
            foldProfileAscii(unit) == foldProfileAscii(unitFromCodePage1252(asked->text[match->matched])))
            ++match->matched;
        else
            match->prefixEqual = false;
    }
    if (!isProfileSpace(unit))
        match->equalAtLastNonSpace = match->prefixEqual && match->matched == asked->length;
}

bool nameMatches(const NameMatch* match) {
    return match->cut ? match->equalAtCut : match->equalAtLastNonSpace;
}

// A value as a C string: leading spaces skipped, trailing spaces of the line dropped, ended by its
// first NUL. Only its first units, its length and its last unit matter.
struct ValueCapture {
    uint16_t head[valueBufferUnits];
    size_t headLength;
    bool started;
    bool cut;
    uint64_t units;
    uint64_t length;
    uint32_t last;
    uint32_t previous;
};

void startValue(ValueCapture* value) {
    value->headLength = 0;
    value->started = false;
    value->cut = false;
    value->units = 0;
    value->length = 0;
    value->last = 0;
    value->previous = 0;
}

void valueUnit(ValueCapture* value, uint32_t unit) {
    if (value->cut) return;
    if (!value->started) {
        if (isProfileSpace(unit)) return;
        value->started = true;
    }
    if (unit == 0) {
        value->cut = true;
        value->length = value->units;
        value->last = value->previous;
        return;
    }
    ++value->units;
    value->previous = unit;
    if (value->headLength < valueBufferUnits) value->head[value->headLength++] = (uint16_t)unit;
    if (!isProfileSpace(unit)) {
        value->length = value->units;
        value->last = unit;
    }
}

// RtlUnicodeStringToInteger with base 0: it wraps modulo 2^32.
uint32_t parseWholeNumber(const uint16_t* units, size_t count) {
    size_t at = 0;
    while (at < count && units[at] <= ' ')
        ++at;
    bool negative = false;
    if (at < count && (units[at] == '+' || units[at] == '-')) negative = units[at++] == '-';
    uint32_t base = 10;
    if (count - at >= 2 && units[at] == '0') {
        if (units[at + 1] == 'b') base = 2;
        if (units[at + 1] == 'o') base = 8;
        if (units[at + 1] == 'x') base = 16;
        if (base != 10) at += 2;
    }
    uint32_t total = 0;
    for (; at < count; ++at) {
        uint32_t unit = units[at];
        uint32_t digit = 36;
        if (unit >= '0' && unit <= '9') digit = unit - '0';
        if (unit >= 'A' && unit <= 'Z') digit = unit - 'A' + 10;
        if (unit >= 'a' && unit <= 'z') digit = unit - 'a' + 10;
        if (digit >= base) break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

// What GetPrivateProfileStringW copies into the 30-unit buffer (a matching pair of quotes around
// the value is dropped), then parsed; an empty copy gives the default.
int32_t answerFromValue(const ValueCapture* value, int32_t defaultValue) {
    const uint16_t* text = value->head;
    uint64_t length = value->length;
    bool quoted = length >= 2 && (text[0] == '"' || text[0] == '\'') && value->last == text[0];
    if (quoted) {
        ++text;
        --length;
    }
    size_t copied = length < valueBufferUnits - 1 ? (size_t)length : valueBufferUnits - 1;
    // The closing quote is cut off the copy's end even when the copy was already too short to hold it.
    if (quoted && length <= valueBufferUnits) --copied;
    if (copied == 0) return defaultValue;
    return (int32_t)parseWholeNumber(text, copied);
}

struct ProfileScan {
    AskedName section;
    AskedName key;
    int32_t defaultValue;
    bool finished;
    int32_t answer;

    ProfileTextDecoder decoder;

    bool inAskedSection;
    bool lineStarted;
    bool bracketLine;
    bool sawCloseBracket;
    bool headerMatches;
    bool sawEquals;
    NameMatch headerName;
    NameMatch keyName;
    ValueCapture value;
};

void finish(ProfileScan* scan, int32_t answer) {
    scan->finished = true;
    scan->answer = answer;
}

void endLine(ProfileScan* scan) {
    if (!scan->lineStarted) return;
    scan->lineStarted = false;
    if (scan->bracketLine && scan->sawCloseBracket) {
        // A later section of the same name is never searched.
        if (scan->inAskedSection) finish(scan, scan->defaultValue);
        scan->inAskedSection = scan->headerMatches;
        return;
    }
    if (scan->inAskedSection && nameMatches(&scan->keyName))
        finish(scan,
               scan->sawEquals ? answerFromValue(&scan->value, scan->defaultValue) : scan->defaultValue);
}

void scanUnit(ProfileScan* scan, uint32_t unit) {
    if (scan->finished) return;
    if (isProfileLineEnd(unit)) {
        endLine(scan);
        return;
    }
    if (!scan->lineStarted) {
        if (isProfileSpace(unit)) return;
        scan->lineStarted = true;
        scan->bracketLine = unit == '[';
        scan->sawCloseBracket = false;
        scan->headerMatches = false;
        scan->sawEquals = false;
        startName(&scan->headerName, &scan->section);
        startName(&scan->keyName, &scan->key);
        startValue(&scan->value);
    } else if (scan->bracketLine) {
        // The section name runs to the line's last ']'.
        if (unit == ']') {
            scan->sawCloseBracket = true;
            scan->headerMatches = nameMatches(&scan->headerName);
        }
        nameUnit(&scan->headerName, &scan->section, unit);
    }
    if (scan->sawEquals)
        valueUnit(&scan->value, unit);
    else if (unit == '=')
        scan->sawEquals = true;
    else
        nameUnit(&scan->keyName, &scan->key, unit);
}

bool startScan(ProfileScan* scan, const char* section, const char* key, int32_t defaultValue) {
    memset(scan, 0, sizeof *scan);
    scan->defaultValue = defaultValue;
    scan->answer = defaultValue;
    if (!section || !key) return false;
    if (strlen(section) > longestAskedName || strlen(key) > longestAskedName) return false;
    scan->section = trimmedName(section);
    scan->key = trimmedName(key);
    startProfileDecoding(&scan->decoder);
    // Lines before any section header belong to a section with an empty name.
    scan->inAskedSection = scan->section.length == 0;
    return true;
}

void scanBytes(ProfileScan* scan, const unsigned char* bytes, size_t count) {
    uint16_t units[mostUnitsPerByte];
    for (size_t i = 0; i < count && !scan->finished; ++i) {
        size_t got = profileUnitsFromByte(&scan->decoder, bytes[i], units);
        for (size_t u = 0; u < got; ++u)
            scanUnit(scan, units[u]);
    }
}

int32_t endScan(ProfileScan* scan) {
    uint16_t units[mostUnitsPerByte];
    size_t got = endProfileDecoding(&scan->decoder, units);
    for (size_t u = 0; u < got; ++u)
        scanUnit(scan, units[u]);
    if (!scan->finished) endLine(scan);
    return scan->finished ? scan->answer : scan->defaultValue;
}

} // namespace

int32_t profileIntFromText(const char* text, size_t length, const char* section, const char* key,
                           int32_t defaultValue) {
    ProfileScan scan;
    if (!startScan(&scan, section, key, defaultValue)) return defaultValue;
    if (text) scanBytes(&scan, (const unsigned char*)text, length);
    return endScan(&scan);
}

int32_t profileIntFromFile(const char* path, const char* section, const char* key, int32_t defaultValue) {
    ProfileScan scan;
    if (!path || !startScan(&scan, section, key, defaultValue)) return defaultValue;
    FILE* file = fopen(path, "rb");
    if (!file) return defaultValue;
    unsigned char chunk[4096];
    size_t got;
    while (!scan.finished && (got = fread(chunk, 1, sizeof chunk, file)) > 0)
        scanBytes(&scan, chunk, got);
    // A file that fails part way is read as far as it went, as a short read would be.
    fclose(file);
    return endScan(&scan);
}
