// The check as a program: which file, where it lies, and the printed table and warnings.
#include <dirent.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "check.h"

namespace tarrowcheck {

namespace {

#ifdef _WIN32
const char programName[] = "KelmTarrow-check.exe";
const char currentFolder[] = ".\\";
const bool namesIgnoreCase = true; // Windows finds a file whatever the case of its name
#else
const char programName[] = "tarrow-check";
const char currentFolder[] = "./";
const bool namesIgnoreCase = false;
#endif
// The game's files that belong beside the settings file.
const char scriptHostFile[] = "ScriptHookRDR2.dll";
const char pluginFile[] = "KelmTarrow.asi";

// ---- paths ----

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The settings file's name, from the path the plugin reads.
std::string settingsFileName() {
    const char* name = strrchr(settingsPath, '\\');
    return name ? name + 1 : settingsPath;
}

// A path as this system's file functions take it; the plugin's own path uses backslashes.
std::string localPath(const std::string& path) {
    std::string local = path;
#ifndef _WIN32
    for (char& c : local)
        if (c == '\\') c = '/';
#endif
    return local;
}

std::string folderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::string fullPath(const std::string& path) {
#ifdef _WIN32
    char full[4096];
    if (_fullpath(full, path.c_str(), sizeof full)) return full;
#else
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here)) {
        std::string relative = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
        return std::string(here) + "/" + relative;
    }
#endif
    return path;
}

bool sameFileName(const std::string& a, const std::string& b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (ignoreCase && x >= 'A' && x <= 'Z') x += 32;
        if (ignoreCase && y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.empty() ? "." : localPath(folder).c_str())) {
        while (dirent* entry = readdir(dir))
            names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool readBytes(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->append(chunk, got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// ---- printing ----

// Words wrapped to the console's width, the lines after the first indented under the first word.
void printWrapped(FILE* out, const std::string& lead, const std::string& text) {
    const size_t width = 79;
    std::string line = lead;
    std::string indent(lead.size(), ' ');
    size_t at = 0;
    bool lineHasWord = false;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        if (lineHasWord && line.size() + 1 + word.size() > width) {
            fprintf(out, "%s\n", line.c_str());
            line = indent;
            lineHasWord = false;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
        at = end + 1;
    }
    fprintf(out, "%s\n", line.c_str());
}

std::string sourceShown(const Row& row, bool fileFound) {
    switch (row.source) {
    case Source::File:
        return "the file, line " + std::to_string(row.line);
    case Source::MissingSection:
        return fileFound ? std::string("default: no [") + row.setting->section + "] section in the file"
                         : "default: no file";
    case Source::MissingKey:
        return "default: not in the file";
    case Source::EmptyValue:
        return "default: the value on line " + std::to_string(row.line) + " is empty";
    }
    return "";
}

void printReport(FILE* out, const std::string& shownPath, bool fileFound, const Report& report) {
    fprintf(out, "Tarrow settings check\n\n");
    fprintf(out, "Settings file: %s%s\n\n", shownPath.c_str(), fileFound ? "" : " (not found)");
    fprintf(out, "  %-14s %-36s %-9s %s\n", "Section", "Setting", "Value", "Comes from");
    for (const Row& row : report.rows) {
        std::string section = std::string("[") + row.setting->section + "]";
        std::string value = std::to_string(row.read);
        if (row.setting->flag) value += row.effect ? " (on)" : " (off)";
        std::string from = sourceShown(row, fileFound);
        if (!row.remark.empty()) from += "; " + row.remark;
        fprintf(out, "  %-14s %-36s %-9s %s\n", section.c_str(), row.setting->key, value.c_str(),
                from.c_str());
    }
    if (!report.notes.empty()) fputc('\n', out);
    for (const std::string& note : report.notes)
        printWrapped(out, "Note: ", note);
    fputc('\n', out);
    for (const std::string& warning : report.warnings)
        printWrapped(out, "Warning: ", warning);
    if (!report.warnings.empty()) fputc('\n', out);
    if (report.warnings.empty())
        fprintf(out, "No warnings: Tarrow will use the values above.\n");
    else
        fprintf(out, "%zu warning%s. Tarrow still starts, with the values above.\n", report.warnings.size(),
                report.warnings.size() == 1 ? "" : "s");
}

void printHelp(FILE* out) {
    fprintf(out,
            "%s: says how Tarrow (KelmTarrow.asi) will read its settings file, KelmTarrow.ini,\n"
            "and warns about anything in it that will not work as it looks.\n"
            "\n"
            "How to run it:\n"
            "  - put it in the game folder, beside KelmTarrow.ini, and double-click it; or\n"
            "  - drag KelmTarrow.ini onto it; or\n"
            "  - from a command window: %s [FILE]\n"
            "Without FILE it reads KelmTarrow.ini in the current folder, as Tarrow does.\n"
            "\n"
            "It prints each setting with the value Tarrow will use and where that value comes\n"
            "from (the file, or the default), then a warning for each thing that needs fixing.\n"
            "It changes nothing.\n"
            "\n"
            "Exit status: 0 nothing to warn about, 1 warnings, 2 the check could not run.\n"
            "\n"
            "--list-settings prints the eleven settings as \"SECTION KEY DEFAULT\" lines, for scripts.\n",
            programName, programName);
}

} // namespace

void checkPlace(const std::string& folder, const std::string& fileName, bool fileFound, Report* report) {
    std::string expected = settingsFileName();
    std::string folderShown = folder;
    if (folderShown.size() > 1 && isSeparator(folderShown.back())) folderShown.pop_back();
    std::vector<std::string> beside = filesIn(folder);
    bool nearMissNamed = false;
    if (!sameFileName(fileName, expected, namesIgnoreCase)) {
        report->warnings.push_back("This file is named " + fileName +
                                   ", but Tarrow reads only a file named " + expected +
                                   ", so it does not use the values above. Rename the file to " + expected +
                                   " (in Explorer, turn on View > File name extensions first).");
    } else {
        for (const std::string& name : beside) {
            bool nearMiss =
                sameFileName(name, expected + ".txt", true) || sameFileName(name, expected + ".ini", true) ||
                (sameFileName(name, expected, true) && !sameFileName(name, expected, namesIgnoreCase));
            if (!nearMiss) continue;
            if (fileFound) {
                report->warnings.push_back("There is also a file named " + name + " in " + folderShown +
                                           ". Tarrow reads only " + expected +
                                           ": if you made your changes in " + name + ", make them in " +
                                           expected + " instead, and delete " + name + ".");
            } else {
                nearMissNamed = true;
                report->warnings.push_back("There is no " + expected + " in " + folderShown +
                                           ", but there is " + name + ". Tarrow reads only " + expected +
                                           ", so it uses every default. Rename the file to " + expected +
                                           " (in Explorer, turn on View > File name extensions first).");
            }
        }
    }
    if (!fileFound && !nearMissNamed)
        report->warnings.push_back("There is no " + expected + " in " + folderShown +
                                   ", so Tarrow uses every default. If you want other values, put " +
                                   expected + " in the game folder, beside " + pluginFile + ".");
    auto has = [&](const char* name) {
        for (const std::string& file : beside)
            if (sameFileName(file, name, true)) return true;
        return false;
    };
    const std::string where = fileFound ? "beside the settings file" : "in " + folderShown;
    if (!has(scriptHostFile))
        report->warnings.push_back(
            std::string("There is no ") + scriptHostFile + " " + where +
            ", so this does not look like the game folder, where Tarrow reads its settings. "
            "Without Script Hook RDR2 the game does not load Tarrow at all. Keep " +
            expected + " in the game folder, beside " + scriptHostFile + ".");
    if (!has(pluginFile))
        report->warnings.push_back(std::string("There is no ") + pluginFile + " " + where +
                                   ", so Tarrow is not installed here and does not read this file. Keep " +
                                   expected + " in the game folder, beside " + pluginFile + ".");
}

void printFileWarnings(const char* path, FILE* err, const char* prefix) {
    struct stat info;
    std::string bytes;
    if (stat(localPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (!readBytes(localPath(path), &bytes)) return;
    Report report = checkSettings(path, bytes);
    for (const std::string& warning : report.warnings)
        fprintf(err, "%sWarning: %s\n", prefix, warning.c_str());
}

int runCheck(int argc, char** argv, FILE* out, FILE* err) {
    enum { HelpOption = 'h', ListOption = 1 };
    const option longOptions[] = {{"help", no_argument, nullptr, HelpOption},
                                  {"list-settings", no_argument, nullptr, ListOption},
                                  {nullptr, 0, nullptr, 0}};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "/?") == 0) { // the Windows way of asking
            printHelp(out);
            return 0;
        }
    }
    opterr = 0;
    optind = 1;
    for (int chosen; (chosen = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
        switch (chosen) {
        case HelpOption:
            printHelp(out);
            return 0;
        case ListOption:
            for (const Setting& setting : settings)
                fprintf(out, "%s %s %d\n", setting.section, setting.key,
                        static_cast<int>(setting.defaultValue));
            return 0;
        default:
            fprintf(err, "%s: %s is not an option; %s --help says how to run it.\n", programName,
                    argv[optind - 1], programName);
            return 2;
        }
    }
    if (argc - optind > 1) {
        fprintf(err, "%s: give at most one settings file; %s --help says how to run it.\n", programName,
                programName);
        return 2;
    }
    std::string given = optind < argc ? argv[optind] : "";
    std::string readPath; // as the plugin names its file: a folder part, so not the Windows folder
    if (given.empty())
        readPath = settingsPath;
    else if (folderOf(given).empty())
        readPath = currentFolder + given;
    else
        readPath = given;
#ifdef _WIN32
    readPath = fullPath(readPath);
#endif
    std::string local = localPath(readPath);
    std::string fileName = local.substr(folderOf(local).size());
    std::string folder = folderOf(fullPath(local));

    struct stat info;
    bool fileFound = stat(local.c_str(), &info) == 0;
    if (fileFound && S_ISDIR(info.st_mode)) {
        fprintf(err, "%s: %s is a folder, not a settings file. Give the file itself, %s.\n", programName,
                fullPath(local).c_str(), settingsFileName().c_str());
        return 2;
    }
    std::string bytes;
    if (fileFound && !readBytes(local, &bytes)) {
        fprintf(err, "%s: cannot read %s. Check that the file is not open in another program.\n", programName,
                fullPath(local).c_str());
        return 2;
    }
    Report report = checkSettings(readPath.c_str(), bytes);
    checkPlace(folder, fileName, fileFound, &report);
    printReport(out, fullPath(local), fileFound, report);
    return report.warnings.empty() ? 0 : 1;
}

} // namespace tarrowcheck
