// The check's platform on Windows. Every name goes through the wide API, so a folder named in any
// letters (C:\Users\Дмитрий\..., C:\Users\Łukasz\...) is the folder it is; the ANSI API would turn
// such letters into ? or into other letters and reach no file, or another one. A console gets
// wide text; a pipe or a file gets UTF-8.
#include <io.h>
#include <windows.h>

#include "check.h"
#include "sim/whole_file.h"

// msvcrt's own split of the wide command line, as a wmain receives it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): msvcrt's name
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards, void* startup);

namespace tarrowcheck {

const char programName[] = "KelmTarrow-check.exe";
const char folderSeparator[] = "\\";
const bool namesIgnoreCase = true;

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = nullptr;
    wchar_t** environment = nullptr;
    int startup = 0; // the C runtime's new-handler mode, as it stands
    std::vector<std::string> args;
    if (__wgetmainargs(&count, &arguments, &environment, 0, &startup) < 0) return args;
    for (int i = 0; i < count; ++i)
        args.push_back(utf8Of(arguments[i]));
    return args;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string absolutePath(const std::string& path) {
    std::wstring name = wideOf(path);
    DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    full.resize(length);
    return utf8Of(full);
}

PathKind pathKind(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

std::vector<FolderEntry> folderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wideOf((folder.empty() ? ".\\" : folder) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({utf8Of(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

ReadResult readWholeFile(const std::string& path, std::string* bytes, std::string* why) {
    switch (sim::readWholeFile(path, bytes, why)) {
    case sim::FileRead::Read:
        return ReadResult::Read;
    case sim::FileRead::Locked:
        return ReadResult::Locked;
    default:
        return ReadResult::Failed;
    }
}

// GetPrivateProfileIntA makes the relative name a full path in a buffer of MAX_PATH units, NUL
// included; a longer path opens nothing, and every key gets its default (tested under Wine).
const size_t longestReaderPath = MAX_PATH - 1;

bool readerReaches(const std::string& fullPath) {
    return wideOf(fullPath).size() <= longestReaderPath;
}

bool enterFolder(const std::string& folder) {
    return folder.empty() || SetCurrentDirectoryW(wideOf(folder).c_str());
}

std::string readerName(const std::string& fileName) {
    std::wstring name = wideOf(fileName);
    BOOL lost = FALSE;
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()),
                                     nullptr, 0, nullptr, &lost);
    if (lost || length <= 0) return "";
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()), ansi.data(),
                        length, nullptr, &lost);
    return lost ? "" : ".\\" + ansi;
}

void writeText(FILE* stream, const std::string& text) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime hands the stream's HANDLE back as an intptr_t
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        fflush(stream);
        std::wstring letters = wideOf(text);
        DWORD written;
        WriteConsoleW(handle, letters.data(), static_cast<DWORD>(letters.size()), &written, nullptr);
        return;
    }
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

// A program started from Explorer is the only process on its console; one started from a command
// window shares it with cmd.exe or PowerShell.
bool aloneOnConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

} // namespace tarrowcheck
