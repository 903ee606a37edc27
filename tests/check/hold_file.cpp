// Holds a file open with no sharing, as an editor or a sync tool may, for the tests under Wine:
// while it runs, every other open of the file fails with a sharing violation.
//
//   hold_file.exe FILE MARKER [SECONDS]
//
// Opens FILE, then creates MARKER to say that it holds it, and lets go when MARKER is deleted or
// after SECONDS (default 10), so that a test that dies leaves no lock behind for long. Exit status:
// 0 let go on MARKER's deletion, 3 let go on the timeout, 2 could not open FILE or create MARKER,
// 1 a wrong command line. Built by the mingw preset (hold_file.exe); not shipped.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: hold_file.exe FILE MARKER [SECONDS]\n");
        return 1;
    }
    ULONGLONG seconds = argc == 4 ? strtoull(argv[3], nullptr, 10) : 10;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    HANDLE marker =
        CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file: cannot create %s (error %lu)\n", argv[2], GetLastError());
        CloseHandle(file);
        return 2;
    }
    CloseHandle(marker);
    ULONGLONG until = GetTickCount64() + seconds * 1000;
    while (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() >= until) {
            CloseHandle(file);
            DeleteFileA(argv[2]);
            fprintf(stderr, "hold_file: let go of %s after %llu seconds, not told to\n", argv[1], seconds);
            return 3;
        }
        Sleep(10);
    }
    CloseHandle(file);
    return 0;
}
