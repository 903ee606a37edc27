#include "whole_file.h"

#include <stdio.h>

namespace sim {

bool readWholeFile(const std::string& path, std::string* text) {
    text->clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, got);
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

} // namespace sim
