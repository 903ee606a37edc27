// The check as a program: which file, where it lies, and the printed table and warnings.
#include <getopt.h>
#include <string.h>

#include "check.h"
#include "host/profile_reader.h"
#include "last_game.h"

#ifndef TARROW_VERSION
#error "TARROW_VERSION: the build gives the project's version"
#endif

namespace tarrowcheck {

namespace {

// ---- the game folder, as the game's loaders see it ----

// The game's own program: the folder that holds it is the game folder, the game's current folder,
// where Tarrow reads its settings.
const char gameProgram[] = "RDR2.exe";
// Script Hook RDR2, which runs every plugin's scripts; each .asi imports it.
const char scriptHostFile[] = "ScriptHookRDR2.dll";
const char pluginFile[] = "KelmTarrow.asi";
// The game loads no .asi by itself: an ASI loader, a DLL that the game loads under a system DLL's
// name, loads them. The Script Hook RDR2 package brings its loader as dinput8.dll (its readme
// says to copy it beside ScriptHookRDR2.dll). Ultimate ASI Loader works under any of the names its
// readme lists; these are the ones it lists that a game folder of RDR2 holds for no other reason.
// It also loads the .asi files in the folders scripts and plugins below the game folder.
const char packageLoader[] = "dinput8.dll";
const char* const otherLoaders[] = {"version.dll", "winmm.dll", "dsound.dll", "winhttp.dll", "wininet.dll"};
const char* const pluginFolders[] = {"scripts", "plugins"};

// ---- paths ----

// The settings file's name, from the path the plugin reads.
std::string settingsFileName() {
    const char* name = strrchr(settingsPath, '\\');
    return name ? name + 1 : settingsPath;
}

std::string folderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::string folderShown(const std::string& folder) {
    std::string shown = folder;
    if (shown.size() > 1 && isSeparator(shown.back()) && shown[shown.size() - 2] != ':') shown.pop_back();
    return shown;
}

char foldAscii(char c) {
    return static_cast<char>(foldProfileAscii(static_cast<unsigned char>(c)));
}

bool sameFileName(const std::string& a, const std::string& b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ignoreCase ? foldAscii(a[i]) != foldAscii(b[i]) : a[i] != b[i]) return false;
    return true;
}

bool startsWith(const std::string& name, const std::string& start) {
    return name.size() >= start.size() && sameFileName(name.substr(0, start.size()), start, true);
}

bool endsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() && sameFileName(name.substr(name.size() - end.size()), end, true);
}

std::string stem(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// A file that a player may have meant for the settings: KelmTarrow.ini.txt, KelmTarrow.txt,
// KelmTarrow (1).ini, KelmTarrow - Copy.ini, a bare KelmTarrow.
bool nearMiss(const FolderEntry& entry, const std::string& expected) {
    if (entry.folder || sameFileName(entry.name, expected, namesIgnoreCase)) return false;
    if (!startsWith(entry.name, stem(expected))) return false;
    std::string rest = entry.name.substr(stem(expected).size());
    return rest.empty() || endsWith(rest, ".ini") || endsWith(rest, ".txt");
}

// KelmTarrow.asi, or a renamed copy of it: KelmTarrow - Copy.asi, KelmTarrow (1).asi.
bool pluginCopy(const FolderEntry& entry) {
    return !entry.folder && startsWith(entry.name, stem(pluginFile)) && endsWith(entry.name, ".asi");
}

// ---- printing ----

// Words wrapped to an 80-column window, the lines after the first indented under the first word.
void wrapped(std::string* out, const std::string& lead, const std::string& text) {
    const size_t width = 79;
    std::string line = lead;
    std::string indent(lead.size(), ' ');
    size_t at = 0;
    bool lineHasWord = false;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (lineHasWord && line.size() + 1 + word.size() > width) {
            *out += line + "\n";
            line = indent;
            lineHasWord = false;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
    }
    *out += line + "\n";
}

std::string sourceShown(const Row& row, bool fileFound) {
    switch (row.source) {
    case Source::File:
        return "line " + std::to_string(row.line);
    case Source::MissingSection:
        return fileFound ? std::string("default: no [") + row.setting->section + "]" : "default: no file";
    case Source::MissingKey:
        return "default: not in the file";
    case Source::EmptyValue:
        return "default: line " + std::to_string(row.line) + " is empty";
    }
    return "";
}

std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string closingLine(const Report& report) {
    std::string expected = settingsFileName();
    switch (report.outcome) {
    case Outcome::OtherName:
        return "Tarrow does not read this file: it reads only " + expected +
               (report.otherFileBeside
                    ? ", so it uses the " + expected + " beside it. Check that file instead."
                    : ", and with none beside it, it uses every default.");
    case Outcome::NotGameFolder:
        return "Tarrow does not read this file here: it reads " + expected +
               " in the game folder, or uses every default if there is none there.";
    case Outcome::NotInstalled:
        return "Tarrow is not installed in this folder, so nothing reads these values.";
    case Outcome::NotLoaded:
        return "As this folder stands, the game does not load Tarrow, so these values are not used.";
    case Outcome::ReadsIt:
        break;
    }
    return report.warnings.empty() ? "Tarrow will use the values above."
                                   : "Tarrow still starts, with the values above.";
}

std::string reportText(const std::string& shownPath, bool fileFound, const Report& report) {
    std::string out = "Tarrow settings check " TARROW_VERSION "\n\n";
    wrapped(&out, "Settings file: ", shownPath + (fileFound ? "" : " (not found)"));
    out += "\n";
    // Fits an 80-column window: the longest key, a value with its (on), and where it comes from.
    const size_t keyWidth = 37, valueWidth = 10;
    out += "  " + padded("Setting", keyWidth) + padded("Value", valueWidth) + "Comes from\n";
    const char* section = "";
    for (const Row& row : report.rows) {
        if (strcmp(section, row.setting->section) != 0) {
            section = row.setting->section;
            out += std::string("  [") + section + "]\n";
        }
        std::string value = std::to_string(row.read);
        if (row.setting->flag) value += row.effect ? " (on)" : " (off)";
        out += "  " + padded(row.setting->key, keyWidth) + padded(value, valueWidth) +
               sourceShown(row, fileFound) + "\n";
        if (!row.remark.empty()) wrapped(&out, "      ", row.remark);
    }
    if (!report.notes.empty()) out += "\n";
    for (const std::string& note : report.notes)
        wrapped(&out, "Note: ", note);
    out += "\n";
    for (const std::string& warning : report.warnings)
        wrapped(&out, "Warning: ", warning);
    if (!report.warnings.empty()) out += "\n";
    size_t count = report.warnings.size();
    std::string tally =
        count == 0 ? "No warnings:" : std::to_string(count) + (count == 1 ? " warning." : " warnings.");
    wrapped(&out, "", tally + " " + closingLine(report));
    return out;
}

std::string helpText() {
#ifdef _WIN32
    // .\ works in both cmd.exe and PowerShell, which runs nothing from the current folder without it.
    const std::string run = std::string(".\\") + programName;
#else
    const std::string run = programName;
#endif
    std::string text = std::string(programName) + " " TARROW_VERSION "\n\n";
    wrapped(&text, "",
            "Says how Tarrow (KelmTarrow.asi) will read its settings file, KelmTarrow.ini, and warns "
            "about anything in it, or beside it, that will not work as it looks.");
    return text +
           "\n"
           "How to run it:\n"
           "  - put it in the game folder, beside KelmTarrow.ini, and double-click it; or\n"
           "  - drag KelmTarrow.ini onto it; or\n"
           "  - in a command window in the game folder: " +
           run +
           " [FILE]\n"
           "Without FILE it reads KelmTarrow.ini in the current folder, as Tarrow does.\n"
           "\n"
           "It prints each setting with the value Tarrow will use and where that value\n"
           "comes from (the file, or the default), then a warning for each thing that\n"
           "needs fixing. It changes nothing.\n"
           "\n"
           "Exit status: 0 nothing to warn about, 1 warnings, 2 the check could not run.\n"
           "\n"
           "--list-settings prints the eleven settings as \"SECTION KEY DEFAULT\" lines, for\n"
           "scripts.\n";
}

// The Windows ways of asking for help, which getopt would take for a file.
bool asksForHelp(const std::string& arg) {
    for (const char* form : {"/?", "-?", "/h", "/help", "-help"})
        if (sameFileName(arg, form, true)) return true;
    return false;
}

// ---- the place: the file's name and the game's files around it ----

void checkPlace(const std::string& folder, const std::string& fileName, bool fileFound, Report* report) {
    std::string expected = settingsFileName();
    std::string where = folderShown(folder);
    std::vector<FolderEntry> beside = folderEntries(folder);
    auto settle = [&](Outcome outcome) {
        if (outcome > report->outcome) report->outcome = outcome;
    };
    auto has = [&](const std::string& name) {
        for (const FolderEntry& entry : beside)
            if (!entry.folder && sameFileName(entry.name, name, true)) return true;
        return false;
    };

    bool nearMissNamed = false;
    if (!sameFileName(fileName, expected, namesIgnoreCase)) {
        settle(Outcome::OtherName);
        for (const FolderEntry& entry : beside)
            if (!entry.folder && sameFileName(entry.name, expected, namesIgnoreCase))
                report->otherFileBeside = true;
        report->warnings.push_back("This file is named " + fileName +
                                   ", but Tarrow reads only a file named " + expected +
                                   ", so it does not use the values above. Rename the file to " + expected +
                                   " (in Explorer, turn on View > File name extensions first).");
    } else {
        for (const FolderEntry& entry : beside) {
            if (!nearMiss(entry, expected)) continue;
            if (fileFound) {
                report->warnings.push_back("There is also a file named " + entry.name + " in " + where +
                                           ". Tarrow reads only " + expected +
                                           ": if you made your changes in " + entry.name + ", make them in " +
                                           expected + " instead, and delete " + entry.name + ".");
            } else {
                nearMissNamed = true;
                report->warnings.push_back(
                    "There is no " + expected + " in " + where + ", but there is a file named " + entry.name +
                    ". Tarrow reads only " + expected + ", so it uses every default. Rename the file to " +
                    expected + " (in Explorer, turn on View > File name extensions first).");
            }
        }
    }
    if (!fileFound && !nearMissNamed)
        report->warnings.push_back("There is no " + expected + " in " + where +
                                   ", so Tarrow uses every default. If you want other values, put " +
                                   expected + " in the game folder, beside " + gameProgram + ".");

    if (!has(gameProgram)) {
        // Whatever else the folder holds, the game does not start here, so nothing else here matters.
        settle(Outcome::NotGameFolder);
        report->warnings.push_back(std::string("There is no ") + gameProgram + " in " + where +
                                   ", so this is not the game folder. Tarrow reads " + expected +
                                   " only in the game folder, the one that holds " + gameProgram + ". Keep " +
                                   expected + " there.");
        return;
    }
    if (!has(scriptHostFile)) {
        settle(Outcome::NotLoaded);
        report->warnings.push_back(
            std::string("There is no ") + scriptHostFile + " in the game folder. " +
            "Without Script Hook RDR2 the game does not load Tarrow at all. Install it first: copy " +
            scriptHostFile + " and " + packageLoader +
            " from the Script Hook RDR2 package into the game folder.");
    }
    if (!has(packageLoader)) {
        std::string other;
        for (const char* name : otherLoaders)
            if (has(name) && other.empty()) other = name;
        if (!other.empty()) {
            report->notes.push_back(
                std::string("There is no ") + packageLoader +
                ", the ASI loader of the Script Hook RDR2 package, but there is " + other +
                ", which may be an ASI loader of another name. If Tarrow does not load, copy " +
                packageLoader + " from the Script Hook RDR2 package into the game folder.");
        } else {
            settle(Outcome::NotLoaded);
            report->warnings.push_back(
                std::string("There is no ASI loader in the game folder, so the game loads no .asi file, "
                            "Tarrow included. Copy ") +
                packageLoader +
                ", the loader of the Script Hook RDR2 package, into the game folder, beside " +
                scriptHostFile +
                ". (Other loaders go by other names, such as version.dll or winmm.dll; this "
                "folder has none of those either.)");
        }
    }

    // Every copy of the plugin that a loader finds: in the game folder, then in its plugin folders.
    std::vector<std::string> copies;
    for (const FolderEntry& entry : beside)
        if (pluginCopy(entry)) copies.push_back(entry.name);
    for (const char* sub : pluginFolders)
        for (const FolderEntry& entry : beside)
            if (entry.folder && sameFileName(entry.name, sub, true))
                for (const FolderEntry& inside : folderEntries(folder + entry.name + folderSeparator))
                    if (pluginCopy(inside)) copies.push_back(entry.name + folderSeparator + inside.name);
    if (copies.empty()) {
        settle(Outcome::NotInstalled);
        report->warnings.push_back(std::string("There is no ") + pluginFile +
                                   " in the game folder, so Tarrow is not installed here. Copy " +
                                   pluginFile + " from Tarrow's zip into " + where + ", beside " +
                                   gameProgram + ".");
        return;
    }
    size_t kept = 0; // KelmTarrow.asi in the game folder, if it is there
    for (size_t i = 0; i < copies.size(); ++i)
        if (sameFileName(copies[i], pluginFile, true)) kept = i;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (i == kept) continue;
        report->warnings.push_back("There is another copy of Tarrow: " + copies[i] +
                                   ". The game loads every copy, so Tarrow runs once per copy, at as many "
                                   "times the cost, for nothing. Delete " +
                                   copies[i] + " and keep " + copies[kept] + ".");
    }
}

} // namespace

void printFileWarnings(const char* path, FILE* err, const char* prefix) {
    std::string bytes, why;
    if (pathKind(path) != PathKind::File || readWholeFile(path, &bytes, &why) != ReadResult::Read) return;
    Report report = checkSettings(path, bytes);
    for (const std::string& warning : report.warnings)
        fprintf(err, "%sWarning: %s\n", prefix, warning.c_str());
}

int runCheck(const std::vector<std::string>& args, FILE* out, FILE* err) {
    auto cannot = [&](const std::string& message) {
        std::string text;
        wrapped(&text, "", std::string(programName) + ": " + message);
        writeText(err, text);
        return 2;
    };
    for (size_t i = 1; i < args.size(); ++i) {
        if (asksForHelp(args[i])) {
            writeText(out, helpText());
            return 0;
        }
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str())); // getopt permutes the pointers, not the text
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    enum { HelpOption = 'h', ListOption = 1, RecordOption };
    std::string recordPath; // --record FILE: a record to explain in place of the one beside the file
    const option longOptions[] = {{"help", no_argument, nullptr, HelpOption},
                                  {"list-settings", no_argument, nullptr, ListOption},
                                  {"record", required_argument, nullptr, RecordOption},
                                  {nullptr, 0, nullptr, 0}};
    opterr = 0;
    optind = 1;
    for (int chosen; (chosen = getopt_long(argc, argv.data(), "h", longOptions, nullptr)) != -1;) {
        switch (chosen) {
        case HelpOption:
            writeText(out, helpText());
            return 0;
        case ListOption: {
            std::string list;
            for (const Setting& setting : settings)
                list += std::string(setting.section) + " " + setting.key + " " +
                        std::to_string(setting.defaultValue) + "\n";
            writeText(out, list);
            return 0;
        }
        case RecordOption:
            recordPath = absolutePath(optarg);
            break;
        default:
            return cannot(std::string(argv[optind - 1]) + " is not an option; " + programName +
                          " --help says how to run it.");
        }
    }
    if (argc - optind > 1)
        return cannot(std::string("give at most one settings file; ") + programName +
                      " --help says how to run it.");
    bool given = optind < argc;
    std::string expected = settingsFileName();
    std::string full = absolutePath(given ? argv[optind] : expected);
    std::string folder = folderOf(full);
    std::string fileName = full.substr(folder.size());

    PathKind kind = pathKind(full);
    if (kind == PathKind::Folder && !given)
        return cannot(full +
                      " is a folder, not a settings file. Tarrow cannot read a folder, so it uses every "
                      "default. Delete the folder or rename it, and put the settings file " +
                      expected + " in its place.");
    if (kind == PathKind::Folder)
        return cannot(full + " is a folder, not a settings file. Give the file itself, " + expected + ".");
    std::string bytes, why;
    if (kind == PathKind::File) {
        ReadResult read = readWholeFile(full, &bytes, &why);
        if (read == ReadResult::Locked)
            return cannot("cannot read " + full +
                          ": another program holds it open. Close it there and run the check "
                          "again. If the game starts while the file is held, Tarrow cannot read "
                          "it either and uses every default.");
        if (read == ReadResult::Failed)
            return cannot("cannot read " + full + " (" + why +
                          "). If Tarrow cannot read it either when the game "
                          "starts, it uses every default.");
    }
    // The plugin reads its file by a relative name, in the game's current folder: so does the check.
    if (!enterFolder(folder)) return cannot("cannot open the folder " + folder + ".");
    std::string reader = readerName(fileName);
    if (reader.empty())
        return cannot("the name " + fileName +
                      " has letters that Windows' settings reader cannot take. Tarrow "
                      "reads only " +
                      expected + ", so it does not use this file. Rename it to " + expected +
                      " and run the check again.");
    Report report = checkSettings(reader.c_str(), bytes);
    checkPlace(folder, fileName, kind == PathKind::File, &report);
    writeText(out, withLastGame(reportText(full, kind == PathKind::File, report),
                                lastGameSection(recordPath, report)));
    return report.warnings.empty() ? 0 : 1;
}

} // namespace tarrowcheck
