// Reads a file's version resource through GetFileVersionInfoA and VerQueryValueA, the calls behind
// Explorer's Details tab, and prints it as key=value lines:
//
//   version-probe.exe FILE
//
//   fixedFileVersion=A.B.C.D  fixedProductVersion=A.B.C.D  fixedFileType=N   (VS_FIXEDFILEINFO)
//   FileDescription=...  FileVersion=...  ProductName=...  ProductVersion=...  OriginalFilename=...
//
// A string that is missing prints as an empty value. Exits 1 when the file has no version resource.
#include <windows.h>

#include <stdio.h>

static void printNumbers(const char* key, DWORD high, DWORD low) {
    printf("%s=%lu.%lu.%lu.%lu\n", key, (unsigned long)HIWORD(high), (unsigned long)LOWORD(high),
           (unsigned long)HIWORD(low), (unsigned long)LOWORD(low));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: version-probe.exe FILE\n");
        return 2;
    }
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    static char block[65536];
    if (size == 0 || size > sizeof block || !GetFileVersionInfoA(argv[1], 0, size, block)) {
        fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 1;
    }

    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\", (void**)&fixed, &length) || length < sizeof *fixed ||
        fixed->dwSignature != 0xFEEF04BD) {
        fprintf(stderr, "%s: no fixed file information\n", argv[1]);
        return 1;
    }
    printNumbers("fixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    printNumbers("fixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    printf("fixedFileType=%lu\n", (unsigned long)fixed->dwFileType);

    // The strings live under the first language and code page the file lists.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = NULL;
    if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&translation, &length) ||
        length < sizeof *translation) {
        fprintf(stderr, "%s: no translation listed\n", argv[1]);
        return 1;
    }
    const char* keys[] = {"FileDescription",  "FileVersion", "ProductName",   "ProductVersion",
                          "OriginalFilename", "CompanyName", "LegalCopyright"};
    for (const char* key : keys) {
        char path[128];
        snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                 translation->codePage, key);
        char* value = NULL;
        if (!VerQueryValueA(block, path, (void**)&value, &length) || length == 0) value = NULL;
        printf("%s=%s\n", key, value ? value : "");
    }
    return 0;
}
