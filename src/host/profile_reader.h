// Our reading of an INI settings file, giving the answers that Windows' GetPrivateProfileIntA gives
// (as Wine 8.0 implements it, with the ANSI code page 1252) so that the Linux build reads the
// settings exactly as the shipped plugin does.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The whole number that GetPrivateProfileIntA gives for key in section of the INI text.
// A null section or key gives the default.
int32_t profileIntFromText(const char* text, size_t length, const char* section, const char* key,
                           int32_t defaultValue);

// The same for a file; a file that cannot be opened gives the default. Reads in bounded chunks, no heap.
int32_t profileIntFromFile(const char* path, const char* section, const char* key, int32_t defaultValue);

// ---- the text as the reader sees it ----
// The bytes of a settings file become UTF-16 code units by the file's byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE; none: code page 1252), as Windows decodes them. Fed one byte at a time, in bounded state,
// so that a file can be read in chunks; the reader above and the settings check both see these units.

enum class ProfileTextEncoding : uint8_t { Undecided, CodePage1252, Utf8, Utf16Le, Utf16Be };

// Where a decoding stands between two bytes.
struct ProfileTextDecoder {
    ProfileTextEncoding encoding;
    unsigned char pending[3]; // a byte-order mark's first bytes, or a UTF-16 unit's first byte
    size_t pendingLength;
    uint32_t utf8Point;
    int utf8Needed; // continuation bytes still to come
    unsigned char utf8Low;
    unsigned char utf8High; // the range the next continuation byte must lie in
};

// The most units that one byte, or the end of the text, completes: a byte that shows there is no
// byte-order mark releases the two it follows.
const size_t mostUnitsPerByte = 3;

void startProfileDecoding(ProfileTextDecoder* decoder);
// The units that this byte completes, written to units; gives their count.
size_t profileUnitsFromByte(ProfileTextDecoder* decoder, unsigned char byte, uint16_t* units);
// The units that the end of the text completes: bytes held back for a mark that never came, a broken
// last UTF-8 sequence, an odd last byte of UTF-16.
size_t endProfileDecoding(ProfileTextDecoder* decoder, uint16_t* units);

// The units that the reader trims from names and values and skips at a line's start.
bool isProfileSpace(uint32_t unit);
// CR and LF each end a line; the empty line inside a CR LF holds nothing.
bool isProfileLineEnd(uint32_t unit);
// Names compare with A-Z folded to a-z, and nothing else folded.
uint32_t foldProfileAscii(uint32_t unit);
