// ScriptHookRDR2.dll, the stand-in: the host's eleven functions come from sim/host.cpp, exported
// under the host's decorated names by the generated ScriptHookRDR2.def. This file adds what only
// a real Windows process has: loading the plugin with LoadLibraryW and unloading it with
// FreeLibrary, its standard output caught in a file while it runs, and a real clock for pacing.
// The runner reaches it through the two C functions at the end; no C++ object crosses the DLL's
// boundary.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "player/player.h"
#include "sim/sim.h"
#include "sim/sim_internal.h"
#include "sim/whole_file.h"
#include "sim/windows/tarrow_play.h"

namespace {

struct Platform {
    std::string pluginPath; // UTF-8
    HMODULE module = nullptr;
    LARGE_INTEGER frequency{};
    // While the plugin is loaded, file descriptor 1 (the C runtime's stdout, which the plugin
    // shares with us through msvcrt.dll) writes to a file that collectOutput reads back.
    bool capturing = false;
    int savedStdout = -1;
    int captureWrite = -1;
    HANDLE captureRead = INVALID_HANDLE_VALUE; // Win32: msvcrt's _read stays at end of file once there
    wchar_t capturePath[MAX_PATH] = {};        // wide: the temporary folder lies under the user's name
    std::string pending;                       // an unfinished line
};

Platform platform;

void collectOutput(void*) {
    if (!platform.capturing) return;
    char buffer[4096];
    DWORD n;
    while (ReadFile(platform.captureRead, buffer, sizeof buffer, &n, nullptr) && n > 0)
        platform.pending.append(buffer, n);
    size_t end;
    while ((end = platform.pending.find('\n')) != std::string::npos) {
        sim::detail::appendOutput(platform.pending.substr(0, end + 1).c_str());
        platform.pending.erase(0, end + 1);
    }
}

bool beginCapture() {
    wchar_t directory[MAX_PATH];
    if (GetTempPathW(MAX_PATH, directory) == 0) return false;
    if (GetTempFileNameW(directory, L"trw", 0, platform.capturePath) == 0) return false;
    platform.captureWrite = _wopen(platform.capturePath, _O_WRONLY | _O_TRUNC | _O_BINARY);
    platform.captureRead = CreateFileW(platform.capturePath, GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (platform.captureWrite < 0 || platform.captureRead == INVALID_HANDLE_VALUE) return false;
    fflush(stdout);
    platform.savedStdout = _dup(1);
    if (platform.savedStdout < 0 || _dup2(platform.captureWrite, 1) != 0) return false;
    platform.pending.clear();
    platform.capturing = true;
    return true;
}

void endCapture() {
    if (!platform.capturing) return;
    fflush(stdout);
    collectOutput(nullptr);
    if (!platform.pending.empty()) sim::detail::appendOutput(platform.pending.c_str());
    platform.pending.clear();
    _dup2(platform.savedStdout, 1);
    _close(platform.savedStdout);
    _close(platform.captureWrite);
    CloseHandle(platform.captureRead);
    DeleteFileW(platform.capturePath);
    platform.capturing = false;
}

ModuleHandle loadPlugin(void*) {
    if (!beginCapture()) {
        fprintf(stderr, "stand-in host: cannot catch the plugin's standard output\n");
        return nullptr;
    }
    // As the script host loads an .asi from the game folder: its static initialisers read the
    // settings from the current directory, and its DllMain registers its scripts with us.
    // The wide call: the path may hold letters that no ANSI code page has.
    platform.module = LoadLibraryW(wideOf(platform.pluginPath).c_str());
    if (platform.module == nullptr) {
        DWORD error = GetLastError();
        endCapture();
        fprintf(stderr, "stand-in host: LoadLibraryW(\"%s\") failed, error %lu\n",
                platform.pluginPath.c_str(), error);
        return nullptr;
    }
    return reinterpret_cast<ModuleHandle>(platform.module);
}

bool unloadPlugin(void*, ModuleHandle module) {
    HMODULE handle = reinterpret_cast<HMODULE>(module);
    FreeLibrary(handle); // its DllMain sees process detach and unregisters
    endCapture();
    HMODULE still = nullptr;
    bool mapped = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCSTR>(handle), &still) != 0;
    platform.module = nullptr;
    return !mapped;
}

double realSeconds(void*) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(platform.frequency.QuadPart);
}

void sleepSeconds(void*, double seconds) {
    DWORD milliseconds = static_cast<DWORD>(seconds * 1000);
    if (milliseconds > 0) Sleep(milliseconds);
}

void live(void*, const char* text) {
    std::string line = std::string(text) + "\n";
    if (platform.capturing) {
        _write(platform.savedStdout, line.data(), static_cast<unsigned>(line.size()));
    } else {
        fputs(line.c_str(), stdout);
        fflush(stdout);
    }
}

} // namespace

extern "C" int tarrowPlay(const char* scenarioName, const char* pluginPath, const char* settingsNote,
                          int flags) {
    QueryPerformanceFrequency(&platform.frequency);
    platform.pluginPath = pluginPath != nullptr ? pluginPath : "";

    std::string name = scenarioName, error;
    player::Scenario scenario;
    if (!player::scenarioNamed(name, &scenario, &error)) {
        fprintf(stderr, "%s; the built-in scenarios are:\n", error.c_str());
        player::listScenarios(stderr);
        return 2;
    }
    player::ShowOptions options;
    options.plugin = pluginPath != nullptr;
    options.compare = (flags & playCompare) != 0;
    options.paced = (flags & playFast) == 0;
    options.machine = (flags & playMachine) != 0;
    options.names.plugin = platform.pluginPath.c_str();
    options.names.settings = settingsNote != nullptr ? settingsNote : "";

    player::Hooks hooks;
    hooks.loadPlugin = loadPlugin;
    hooks.unloadPlugin = unloadPlugin;
    hooks.collectOutput = collectOutput;
    hooks.realSeconds = realSeconds;
    hooks.sleepSeconds = sleepSeconds;
    if (!options.machine) hooks.live = live;
    int status = player::show(scenario, options, hooks, stdout);
    fflush(stdout);
    return status;
}

extern "C" void tarrowListScenarios() {
    player::listScenarios(stdout);
    fflush(stdout);
}
