// Whole files read into memory, byte for byte, by names in UTF-8: the one reader of the tests, the
// tools, the Windows runners and the settings check. Header only, so that a program that links
// nothing of the stand-in host (the check) includes it too. On Windows every name goes through the
// wide API, so a folder named in any letters is the folder it is; the ANSI API would turn such
// letters into ? or into other letters and reach no file, or another one.
#pragma once
#include <stdio.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <string.h>
#endif

#ifdef _WIN32
// UTF-8 to the wide text of the Windows API, and back.
inline std::wstring wideOf(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

inline std::string utf8Of(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

// What the system says of an error, in words, without the final stop.
inline std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : utf8Of(message);
}
#endif

namespace sim {

enum class FileRead { Read, Locked, Failed }; // Locked: another program holds it open (Windows)

// The whole file at path into *bytes; on failure, what the system said, in words, in *why.
inline FileRead readWholeFile(const std::string& path, std::string* bytes, std::string* why) {
    bytes->clear();
#ifdef _WIN32
    // The sharing that the settings reader asks for: a file that another program holds without it
    // is closed to both.
    HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *why = systemMessage(error);
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? FileRead::Locked
                                                                                 : FileRead::Failed;
    }
    char chunk[4096];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got > 0)
        bytes->append(chunk, got);
    DWORD error = GetLastError();
    CloseHandle(file);
    if (ok) return FileRead::Read;
    *why = systemMessage(error);
    return error == ERROR_LOCK_VIOLATION ? FileRead::Locked : FileRead::Failed;
#else
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *why = strerror(errno);
        return FileRead::Failed;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->append(chunk, got);
    bool ok = ferror(file) == 0;
    if (!ok) *why = strerror(errno);
    fclose(file);
    return ok ? FileRead::Read : FileRead::Failed;
#endif
}

// The same, for a caller that needs no reason: false when the file cannot be opened or read; text
// then holds what was read, if anything.
inline bool readWholeFile(const std::string& path, std::string* text) {
    std::string why;
    return readWholeFile(path, text, &why) == FileRead::Read;
}

} // namespace sim
