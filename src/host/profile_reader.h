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
