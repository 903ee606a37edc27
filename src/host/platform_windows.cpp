// The shipped module's clock, output and record file; its settings are platform_windows_settings.cpp's.
#include "platform.h"

#include <stdio.h>
#include <time.h>
#include <windows.h>

int64_t calendarSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

void writeOutput(const char* text) {
    // Unlike puts, fputs appends no newline.
    fputs(text, stdout);
    fflush(stdout);
}

static HANDLE recordFile = INVALID_HANDLE_VALUE;

bool openRecordFile() {
    // Fails harmlessly when there is no last record. When the last record is there and cannot be
    // moved (it is held, the folder takes no change), the new file is not made over it: the old
    // record stays as it is, and this load has none.
    MoveFileExA(".\\KelmTarrow.log", ".\\KelmTarrow-previous.log", MOVEFILE_REPLACE_EXISTING);
    recordFile = CreateFileA(".\\KelmTarrow.log", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return recordFile != INVALID_HANDLE_VALUE;
}

bool appendRecordFile(const char* text, int length) {
    // Unbuffered in the process: a line is the system's once WriteFile returns, so a crash of the
    // game loses nothing written.
    DWORD written = 0;
    return recordFile != INVALID_HANDLE_VALUE && length >= 0 &&
           WriteFile(recordFile, text, static_cast<DWORD>(length), &written, nullptr) &&
           written == static_cast<DWORD>(length);
}

void calendarText(int64_t seconds, char* text, int size) {
    time_t at = static_cast<time_t>(seconds);
    const tm* local = localtime(&at);
    if (size <= 0) return;
    if (local == nullptr || strftime(text, static_cast<size_t>(size), "%Y-%m-%d %H:%M:%S", local) == 0)
        snprintf(text, static_cast<size_t>(size), "?");
}
