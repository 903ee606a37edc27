// tarrow-run: sets up a game folder, loads the plugin from it into the stand-in ScriptHookRDR2.dll
// as the script host would, plays a scenario and prints the report.
#include <fcntl.h>
#include <getopt.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sim/whole_file.h"
#include "sim/windows/tarrow_play.h"

// msvcrt's own split of the wide command line, as a wmain receives it; the name is msvcrt's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards, void* startup);

namespace {

// All of the help on one stream: the scenario list comes from the DLL on stdout.
void help() {
    printf("usage: tarrow-run [options] [SCENARIO | FILE.scn]\n"
           "  --game DIR     the game folder: made if missing, and the current directory from then on\n"
           "  --asi FILE     copy FILE into the game folder first\n"
           "  --ini FILE     copy FILE into the game folder as KelmTarrow.ini first\n"
           "  --plugin FILE  load FILE wherever it is, not the .asi in the game folder\n"
           "  --no-plugin    play the scenario without the plugin\n"
           "  --compare      play it without the plugin first and report both\n"
           "  --fast         do not pace the frames in real time\n"
           "  --machine      print key=value lines for tests instead of the report\n"
           "  --help         print this\n"
           "Without --plugin, the one .asi in the game folder is loaded. The built-in scenarios (default "
           "demo):\n");
    // Flushed before the DLL writes its list to stdout, so that the usage text stays above the
    // scenarios.
    fflush(stdout);
    tarrowListScenarios();
}

// The shared ending for a bad command line; its status 2 is also what main returns when the game
// folder cannot be set up.
int misused() {
    fprintf(stderr, "tarrow-run: tarrow-run --help lists the options and the scenarios\n");
    return 2;
}

// Paths are UTF-8 here and wide at every call into Windows.
std::string fullPath(const std::string& path) {
    std::wstring name = wideOf(path);
    // Asked with no buffer, Windows returns the length with the terminating null; the second call
    // returns it without. For C:\game that is 8, then 7, so the resize drops the null from the
    // string. On failure the path goes back as it was given.
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), n, full.data(), nullptr));
    return utf8Of(full);
}

// The result points into path, so it is valid only while that string lives unchanged. Both kinds
// of slash count: C:\mods/a.asi gives a.asi, and a name without a slash is returned whole.
const char* baseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool copyInto(const std::string& from, const std::string& to) {
    // FALSE lets the copy replace a file already there, so a folder can be used again for the next
    // run.
    if (CopyFileW(wideOf(from).c_str(), wideOf(to).c_str(), FALSE)) return true;
    fprintf(stderr, "tarrow-run: cannot copy %s to %s (error %lu)\n", from.c_str(), to.c_str(),
            GetLastError());
    return false;
}

} // namespace

int main() {
    _setmode(_fileno(stdout), _O_BINARY); // lines end in \n alone, for the tests that read them
    // The arguments from the wide command line, in UTF-8: the ANSI ones lose letters outside the code page.
    int argc = 0;
    wchar_t** wideArgv = nullptr;
    wchar_t** environment = nullptr;
    int startup = 0;
    __wgetmainargs(&argc, &wideArgv, &environment, 0, &startup);
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(utf8Of(wideArgv[i]));
    // getopt_long wants an array of char pointers ending in null. These point into the strings of
    // args, which therefore must not be changed or added to from here on.
    std::vector<char*> argvList;
    argvList.reserve(args.size() + 1);
    for (std::string& arg : args)
        argvList.push_back(arg.data());
    argvList.push_back(nullptr);
    char** argv = argvList.data();
    const char* scenario = "demo";
    std::string game, asi, ini, plugin;
    bool noPlugin = false;
    int flags = 0;
    // The values start at 1 to stay clear of what getopt_long returns by itself: -1 at the end, 0
    // for an option that sets a flag, and '?' for an error.
    enum {
        GameOption = 1,
        AsiOption,
        IniOption,
        PluginOption,
        NoPluginOption,
        CompareOption,
        FastOption,
        MachineOption,
        HelpOption
    };
    const option longOptions[] = {{"game", required_argument, nullptr, GameOption},
                                  {"asi", required_argument, nullptr, AsiOption},
                                  {"ini", required_argument, nullptr, IniOption},
                                  {"plugin", required_argument, nullptr, PluginOption},
                                  {"no-plugin", no_argument, nullptr, NoPluginOption},
                                  {"compare", no_argument, nullptr, CompareOption},
                                  {"fast", no_argument, nullptr, FastOption},
                                  {"machine", no_argument, nullptr, MachineOption},
                                  {"help", no_argument, nullptr, HelpOption},
                                  {nullptr, 0, nullptr, 0}};
    // Every file and folder option is made a full path here, while the current directory is still
    // the caller's. After the change into the game folder below, a relative path would point
    // somewhere else.
    for (int chosen; (chosen = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        switch (chosen) {
        case GameOption:
            game = fullPath(optarg);
            break;
        case AsiOption:
            asi = fullPath(optarg);
            break;
        case IniOption:
            ini = fullPath(optarg);
            break;
        case PluginOption:
            plugin = fullPath(optarg);
            break;
        case NoPluginOption:
            noPlugin = true;
            break;
        case CompareOption:
            flags |= playCompare;
            break;
        case FastOption:
            flags |= playFast;
            break;
        case MachineOption:
            flags |= playMachine;
            break;
        case HelpOption:
            help();
            return 0;
        // An unknown option or a missing argument ends up here, after getopt_long has printed its
        // own message.
        default:
            return misused();
        }
    }
    if (argc - optind > 1) return misused();
    if (optind < argc) scenario = argv[optind];

    if (!game.empty()) {
        // The result is not checked, because the folder may already exist; entering it is the real
        // test. Only the last folder of the path is made, so its parents must exist.
        CreateDirectoryW(wideOf(game).c_str(), nullptr);
        if (!SetCurrentDirectoryW(wideOf(game).c_str())) {
            fprintf(stderr, "tarrow-run: cannot enter the game folder %s (error %lu)\n", game.c_str(),
                    GetLastError());
            return 2;
        }
    }
    // Copied before the search below, so that the search finds it. If the folder already holds an
    // .asi of another name, the search then counts two and asks for --plugin.
    if (!asi.empty() && !copyInto(asi, std::string(".\\") + baseName(asi))) return 2;
    if (!ini.empty() && !copyInto(ini, ".\\KelmTarrow.ini")) return 2;

    if (!noPlugin && plugin.empty()) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(L".\\*.asi", &found);
        int count = 0;
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Keeps the first match but counts on, so that the message can give the full
                // number. The search returns bare names, which fullPath completes from the current
                // directory.
                if (++count == 1) plugin = fullPath(utf8Of(found.cFileName));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        if (count != 1) {
            fprintf(stderr, "tarrow-run: the game folder holds %d .asi files; give one with --plugin\n",
                    count);
            return 2;
        }
    }
    // Looked up after the copying, so a file brought by --ini is seen. This text only goes into
    // the report; it does not choose the settings.
    const char* settings = GetFileAttributesW(L".\\KelmTarrow.ini") != INVALID_FILE_ATTRIBUTES
                               ? "KelmTarrow.ini in the game folder"
                               : "no KelmTarrow.ini in the game folder, so every setting at its default";
    // A null path is what tells tarrowPlay to play without the plugin, so --no-plugin wins even
    // when --plugin is given too.
    return tarrowPlay(scenario, noPlugin ? nullptr : plugin.c_str(), settings, flags);
}
