/*
 * Reads a file in binary mode, chunk by chunk, into a string that is emptied first.
 */
#include "whole_file.h"

#include <stdio.h>

#ifdef _WIN32
#include "sim/windows/utf8.h"
#endif

namespace sim {

bool readWholeFile(const std::string& path, std::string* text) {
    text->clear();
#ifdef _WIN32
    FILE* file = _wfopen(wideOf(path).c_str(), L"rb"); // the narrow fopen reads the path as ANSI
#else
    FILE* file = fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart while the stream
    // is open.
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

} // namespace sim
