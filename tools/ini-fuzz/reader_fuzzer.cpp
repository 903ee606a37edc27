// libFuzzer target for the settings reader. The input is the INI text, asked for our settings; when
// its first byte is a control character, the bytes after it up to the first newline name one more
// query, as SECTION=KEY. Besides what the sanitizers catch, it checks that an answer either ignores
// the default or is the default, and that reading the text from a file gives the same answer.
//
// Built by the fuzz preset (clang); make fuzz runs it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/shared_state.h"
#include "host/profile_reader.h"

namespace {

// The plugin's settings, then two names it never asks for.
const char* const oddQueries[][2] = {
    {"", ""},
    {" s ", "a"},
};
const size_t oddQueryCount = sizeof oddQueries / sizeof oddQueries[0];
const size_t fixedQueries = settingCount + oddQueryCount;

const char* querySection(size_t index) {
    return index < settingCount ? settings[index].section : oddQueries[index - settingCount][0];
}
const char* queryKey(size_t index) {
    return index < settingCount ? settings[index].key : oddQueries[index - settingCount][1];
}

char filePath[64];
bool scratchWritten;

void removeFile() {
    unlink(filePath);
}

// One scratch file per fuzzing process, rewritten for every input.
bool writeScratch(const uint8_t* data, size_t size) {
    if (!filePath[0]) {
        snprintf(filePath, sizeof filePath, "/tmp/reader_fuzzer.%d.ini", (int)getpid());
        atexit(removeFile);
    }
    FILE* file = fopen(filePath, "wb");
    if (!file) return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

// Reading with a second default and from the file must agree with reading from memory.
void check(const uint8_t* data, size_t size, const char* section, const char* key) {
    const char* text = (const char*)data;
    int32_t first = profileIntFromText(text, size, section, key, -999);
    int32_t second = profileIntFromText(text, size, section, key, 123456789);
    if (first != second && !(first == -999 && second == 123456789)) {
        fprintf(stderr, "[%s] %s: %d with default -999 but %d with default 123456789\n", section, key, first,
                second);
        abort();
    }
    int32_t fromFile = scratchWritten ? profileIntFromFile(filePath, section, key, -999) : first;
    if (fromFile != first) {
        fprintf(stderr, "[%s] %s: %d from memory but %d from the file\n", section, key, first, fromFile);
        abort();
    }
}

// Copies bytes from data[*at] up to stop, a newline or the end into name; a NUL, which no asked name
// can hold, becomes 'x'.
void takeName(const uint8_t* data, size_t size, size_t* at, uint8_t stop, char (&name)[256]) {
    size_t length = 0;
    for (; *at < size && data[*at] != stop && data[*at] != '\n' && length < sizeof name - 1; ++*at)
        name[length++] = data[*at] ? (char)data[*at] : 'x';
    name[length] = '\0';
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): libFuzzer calls its target by this name
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two of our queries per input, picked by the input: reading is slow under the fuzzer's
    // comparison tracing, and the fuzzer steers toward the query that finds new paths.
    scratchWritten = writeScratch(data, size);
    size_t one = size % fixedQueries;
    size_t other = size ? data[size / 2] % fixedQueries : 0;
    check(data, size, querySection(one), queryKey(one));
    if (other != one) check(data, size, querySection(other), queryKey(other));
    if (size > 0 && data[0] < 0x20 && data[0] != '\n') {
        char section[256];
        char key[256];
        size_t at = 1;
        takeName(data, size, &at, '=', section);
        if (at < size && data[at] == '=') ++at;
        takeName(data, size, &at, '\n', key);
        check(data, size, section, key);
    }
    return 0;
}
