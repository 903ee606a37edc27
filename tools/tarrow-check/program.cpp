// The check as a program: which file, where it lies, and the printed table and warnings.
#include <getopt.h>
#include <string.h>

#include <algorithm>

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
    // Searches for the backslash on both systems, not through isSeparator, because the plugin's
    // path keeps its Windows form on Linux too: ".\KelmTarrow.ini" gives "KelmTarrow.ini". Without
    // a backslash the whole path is the name.
    const char* name = strrchr(settingsPath, '\\');
    return name ? name + 1 : settingsPath;
}

// The last separator stays in the result, so the folder's length is also where the file name
// starts: "a/b.ini" gives "a/", and "b.ini" gives "", which runCheck takes as a name without a
// folder.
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

// KelmTarrow.ini.lnk, which Explorer shows as "KelmTarrow.ini", with an arrow on its icon.
bool isShortcut(const FolderEntry& entry, const std::string& expected) {
    return !entry.folder && sameFileName(entry.name, expected + ".lnk", true);
}

// A file that a player may have meant for the settings: KelmTarrow.ini.txt, KelmTarrow.txt,
// KelmTarrow (1).ini, KelmTarrow - Copy.ini, a bare KelmTarrow.
bool nearMiss(const FolderEntry& entry, const std::string& expected) {
    if (entry.folder || sameFileName(entry.name, expected, namesIgnoreCase)) return false;
    if (isShortcut(entry, expected)) return false;
    if (!startsWith(entry.name, stem(expected))) return false;
    std::string rest = entry.name.substr(stem(expected).size());
    return rest.empty() || endsWith(rest, ".ini") || endsWith(rest, ".txt");
}

// The string value of key in a version resource: UTF-16 units, the key, the NUL units that end it
// and pad it to a 4-byte boundary, then the value and its NUL. Empty when the bytes have no such key.
std::string versionString(const std::string& bytes, const char* key) {
    std::string wanted;
    for (const char* c = key; *c; ++c)
        wanted += std::string(1, *c) + '\0';
    for (size_t at = bytes.find(wanted); at != std::string::npos; at = bytes.find(wanted, at + 1)) {
        size_t value = at + wanted.size();
        while (value + 1 < bytes.size() && bytes[value] == '\0' && bytes[value + 1] == '\0')
            value += 2;
        std::string text;
        for (; value + 1 < bytes.size() && bytes[value + 1] == '\0' && bytes[value] > ' '; value += 2)
            text += bytes[value];
        if (!text.empty()) return text;
    }
    return "";
}

// The FileVersion of a plugin's version resource as numbers (0.1.0 as {0, 1, 0}); none if it has none.
std::vector<int> pluginVersion(const std::string& path) {
    std::string bytes, why;
    std::vector<int> numbers;
    if (readWholeFile(path, &bytes, &why) != ReadResult::Read) return numbers;
    std::string text = versionString(bytes, "FileVersion");
    int number = -1;
    for (char c : text + ".") {
        if (c >= '0' && c <= '9') {
            if (number < 100000) number = (number < 0 ? 0 : number * 10) + (c - '0');
        } else if (number >= 0) {
            numbers.push_back(number);
            number = -1;
        }
    }
    return numbers;
}

// What a .asi is, as far as the check can tell.
enum class PluginKind { Tarrow, Other, Unknown };

PluginKind pluginKind(const std::string& path) {
    std::string bytes, why;
    if (readWholeFile(path, &bytes, &why) != ReadResult::Read) return PluginKind::Unknown;
    std::string product = versionString(bytes, "ProductName");
    if (product.empty()) return PluginKind::Unknown;
    // The version resource that cmake/version.rc.in gives the plugin.
    return product == "Tarrow" && sameFileName(versionString(bytes, "OriginalFilename"), pluginFile, true)
               ? PluginKind::Tarrow
               : PluginKind::Other;
}

// A copy of Tarrow: a .asi whose version resource says so, whatever its name, or one named as
// Tarrow's (KelmTarrow.asi, KelmTarrow - Copy.asi, KelmTarrow (1).asi) that has no resource to say.
bool pluginCopy(const std::string& folder, const FolderEntry& entry) {
    if (entry.folder || !endsWith(entry.name, ".asi")) return false;
    PluginKind kind = pluginKind(folder + entry.name);
    return kind == PluginKind::Tarrow ||
           (kind == PluginKind::Unknown && startsWith(entry.name, stem(pluginFile)));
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
        // A word wider than a line, as a long path is: broken after a separator, as much on each
        // line as fits, else where the line ends.
        while (indent.size() + word.size() > width) {
            size_t used = line.size() + (lineHasWord ? 1 : 0);
            size_t room = used < width ? width - used : 0;
            size_t cut = 0;
            for (size_t i = 0; i < word.size() && i < room; ++i)
                if (isSeparator(word[i])) cut = i + 1;
            if (cut == 0 && !lineHasWord) cut = room;
            if (cut > 0) {
                if (lineHasWord) line += ' ';
                line += word.substr(0, cut);
                word = word.substr(cut);
            }
            *out += line + "\n";
            line = indent;
            lineHasWord = false;
        }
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

std::string sourceShown(const Row& row, bool fileFound, bool pathTooLong) {
    if (pathTooLong) return "default: path too long";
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
    // Fits an 80-column window: the longest key, a value with its (on), and where it comes from. The
    // value column widens for a value of many digits.
    const size_t keyWidth = 36;
    size_t valueWidth = 10;
    for (const Row& row : report.rows)
        valueWidth = std::max(valueWidth, std::to_string(row.read).size() + (row.setting->flag ? 6 : 1));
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
               sourceShown(row, fileFound, report.pathTooLong) + "\n";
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
           "  - drag KelmTarrow.ini, or the game folder, onto it; or\n"
           "  - in a command window in the game folder: " +
           run +
           " [FILE]\n"
           "Without FILE it reads KelmTarrow.ini in the current folder: the folder the\n"
           "command window is in, or the check's own folder when you double-click it.\n"
           "Tarrow reads the one in the game folder, the folder that holds RDR2.exe.\n"
           "\n"
           "It prints each setting with the value Tarrow will use and where that value\n"
           "comes from (the file, or the default), then a warning for each thing that\n"
           "needs fixing. It changes nothing.\n"
           "\n"
           "Exit status: 0 nothing to warn about, 1 warnings, 2 the check could not run.\n"
           "\n"
           "--list-settings prints every setting as a \"SECTION KEY DEFAULT\" line, for\n"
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
        // Renamed onto the KelmTarrow.ini beside it, it would replace that file.
        report->warnings.push_back(
            "This file is named " + fileName + ", but Tarrow reads only a file named " + expected +
            ", so it does not use the values above. " +
            (report->otherFileBeside
                 ? "It reads the " + expected + " beside it: make your changes there instead."
                 : "Rename the file to " + expected +
                       " (in Explorer, turn on View > File name extensions first)."));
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
    // The zip's folder unpacked inside the game folder: Tarrow's files one folder too deep.
    // A folder below this one that holds Tarrow's files: the plugin (the loader does not look
    // there), or the settings file (Tarrow reads only the game folder's, even when the loader
    // finds the plugin in scripts or plugins).
    std::string deeper, deeperSettings;
    for (const FolderEntry& entry : beside) {
        if (!entry.folder) continue;
        bool plugins = false;
        for (const char* sub : pluginFolders)
            plugins = plugins || sameFileName(entry.name, sub, true);
        std::string inside = folder + entry.name + folderSeparator;
        for (const FolderEntry& file : folderEntries(inside)) {
            bool settings = !file.folder && sameFileName(file.name, expected, true);
            if (settings && deeperSettings.empty()) deeperSettings = entry.name;
            if (!plugins && deeper.empty() && (settings || pluginCopy(inside, file))) deeper = entry.name;
        }
    }
    bool shortcut = false;
    for (const FolderEntry& entry : beside)
        shortcut = shortcut || isShortcut(entry, expected);
    if (!fileFound && shortcut)
        report->warnings.push_back(
            "There is no " + expected + " in " + where + ", only a shortcut to one, " + expected +
            ".lnk, which Explorer shows as " + expected +
            " with an arrow on its icon. Tarrow cannot follow a shortcut, so it uses every "
            "default. Copy the file itself into " +
            where + ".");
    else if (!fileFound && !nearMissNamed && !deeperSettings.empty() && has(gameProgram))
        report->warnings.push_back(
            "There is no " + expected + " in the game folder " + where +
            ", so Tarrow uses every default. The folder " + deeperSettings + " below it holds " + expected +
            ", one folder too deep: Tarrow reads only the game folder's. Move it up from " + deeperSettings +
            " into " + where + ", beside " + gameProgram + ".");
    else if (!fileFound && !nearMissNamed)
        report->warnings.push_back("There is no " + expected + " in " + where +
                                   ", so Tarrow uses every default. If you want other values, put " +
                                   expected + " in the game folder, beside " + gameProgram + ".");

    if (!has(gameProgram)) {
        std::string parent = folderOf(where);
        bool parentIsGame = false;
        for (const FolderEntry& entry : folderEntries(parent))
            parentIsGame = parentIsGame || (!entry.folder && sameFileName(entry.name, gameProgram, true));
        settle(Outcome::NotGameFolder);
        if (parentIsGame && !parent.empty()) {
            std::string files;
            for (const char* name : {pluginFile, expected.c_str()})
                if (has(name)) files += std::string(files.empty() ? "" : " and ") + name;
            report->warnings.push_back("This folder lies inside the game folder, " + folderShown(parent) +
                                       ", one folder too deep: the "
                                       "game loads Tarrow, and Tarrow reads " +
                                       expected + ", only in the game folder itself. Move " +
                                       (files.empty() ? "Tarrow's files" : files) + " from " + where +
                                       " up into " + folderShown(parent) + ", beside " + gameProgram + ".");
            return;
        }
        // Whatever else the folder holds, the game does not start here, so nothing else here matters.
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
            scriptHostFile + (has(packageLoader) ? std::string() : std::string(" and ") + packageLoader) +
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
        if (pluginCopy(folder, entry)) copies.push_back(entry.name);
    for (const char* sub : pluginFolders)
        for (const FolderEntry& entry : beside)
            if (entry.folder && sameFileName(entry.name, sub, true)) {
                std::string inside = folder + entry.name + folderSeparator;
                for (const FolderEntry& file : folderEntries(inside))
                    if (pluginCopy(inside, file)) copies.push_back(entry.name + folderSeparator + file.name);
            }
    if (copies.empty()) {
        settle(Outcome::NotInstalled);
        report->warnings.push_back(
            std::string("There is no ") + pluginFile +
            " in the game folder, so Tarrow is not installed here. " +
            (deeper.empty()
                 ? "Copy " + std::string(pluginFile) + " from Tarrow's zip into " + where
                 : "The folder " + deeper + " below it holds Tarrow's files, one folder too deep: move " +
                       pluginFile + " up from " + deeper + " into " + where) +
            ", beside " + gameProgram + ".");
        return;
    }
    // The copy to keep: the newest version, and of those KelmTarrow.asi in the game folder.
    std::vector<std::vector<int>> versions;
    versions.reserve(copies.size());
    for (const std::string& copy : copies)
        versions.push_back(pluginVersion(folder + copy));
    size_t kept = 0;
    for (size_t i = 1; i < copies.size(); ++i)
        if (versions[i] > versions[kept] ||
            (versions[i] == versions[kept] && sameFileName(copies[i], pluginFile, true)))
            kept = i;
    if (copies.size() == 1 && !sameFileName(copies[0].substr(folderOf(copies[0]).size()), pluginFile, true))
        report->notes.push_back(
            "Tarrow is installed as " + copies[0] +
            ". The ASI loader loads every .asi file whatever its name, so that works as " + pluginFile +
            " would. Keep it the only copy: a second one, under any name, "
            "makes Tarrow run twice.");
    for (size_t i = 0; i < copies.size(); ++i) {
        if (i == kept) continue;
        report->warnings.push_back("There is another copy of Tarrow: " + copies[i] +
                                   ". The game loads every copy, so Tarrow runs once per copy, at as many "
                                   "times the cost, for nothing. Delete " +
                                   copies[i] + " and keep " + copies[kept] + ".");
    }
}

// UTF-16 units of UTF-8 text, as Windows counts a path's length.
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text)
        units += (c & 0xc0) == 0x80 ? 0 : c >= 0xf0 ? 2 : 1;
    return units;
}

// What a file given to the check is, when it is plainly not a settings file; "" when it may be one.
std::string whatFileIs(const std::string& path, const std::string& name) {
    if (endsWith(name, ".asi")) {
        PluginKind kind = pluginKind(path);
        return kind == PluginKind::Tarrow ||
                       (kind == PluginKind::Unknown && startsWith(name, stem(pluginFile)))
                   ? "Tarrow's plugin itself"
                   : "a plugin that the ASI loader loads";
    }
    if (sameFileName(name, gameProgram, true)) return "the game's own program";
    if (sameFileName(name, scriptHostFile, true)) return "Script Hook RDR2, which runs the game's plugins";
    if (sameFileName(name, packageLoader, true)) return "the ASI loader of the Script Hook RDR2 package";
    if (sameFileName(name, programName, true)) return "this check itself";
    if (sameFileName(name, "GUIDE.txt", true)) return "Tarrow's guide";
    if (endsWith(name, ".exe")) return "a program";
    if (endsWith(name, ".dll")) return "a library (DLL) that programs load";
    if (endsWith(name, ".lnk")) return "a shortcut, which Tarrow cannot follow";
    if (endsWith(name, ".html") || endsWith(name, ".htm")) return "a web page";
    for (const char* archive : {".zip", ".7z", ".rar"})
        if (endsWith(name, archive)) return "an archive";
    return "";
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
        default: {
            // A long option is a word of its own; a short one may stand in a cluster ("-xy"), where
            // optind has not moved past it yet.
            std::string word = argv[optind - 1];
            std::string unknown =
                word.compare(0, 2, "--") == 0 ? word : std::string("-") + static_cast<char>(optopt);
            return cannot(unknown + " is not an option; " + programName + " --help says how to run it.");
        }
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
    if (kind == PathKind::Folder && given) {
        // A game folder dropped on the check: its settings file.
        folder = full + (isSeparator(full.back()) ? "" : folderSeparator);
        full = folder + expected;
        fileName = expected;
        kind = pathKind(full);
        given = false;
    }
    std::string what = given && kind == PathKind::File ? whatFileIs(full, fileName) : "";
    // A file that is not the settings file gets one message: what it is, and where the settings
    // file is. Nothing is said about changing the file itself.
    auto notSettingsFile = [&](const std::string& what) {
        bool settingsBeside = pathKind(folder + expected) == PathKind::File;
        bool gameFolder = pathKind(folder + gameProgram) == PathKind::File;
        std::string where = gameFolder ? "the game folder, " + folderShown(folder) : folderShown(folder);
        return cannot(fileName + " is " + what + ", not the settings file. Tarrow's settings file is " +
                      expected + ", in the game folder, beside " + gameProgram + ". " +
                      (settingsBeside
                           ? "There is one in " + where +
                                 ": drag that one onto the check. "
                                 "With file name extensions hidden, both show as " +
                                 stem(expected) +
                                 "; the settings file is the one whose type is \"Configuration settings\"."
                           : "There is none in " + where +
                                 ", so Tarrow uses every default there. To change "
                                 "a setting, copy " +
                                 expected + " from Tarrow's zip beside " + gameProgram + "."));
    };
    if (!what.empty()) return notSettingsFile(what);
    if (!given && kind == PathKind::Missing) {
        // Run from inside the zip, the check is alone in a folder of its own.
        std::vector<FolderEntry> entries = folderEntries(folder);
        bool alone = !entries.empty();
        for (const FolderEntry& entry : entries)
            alone = alone && !entry.folder && sameFileName(entry.name, programName, true);
        if (alone)
            return cannot("the check is alone in " + folderShown(folder) +
                          ", as when it is run from inside Tarrow's zip. It reads the " + expected +
                          " of the folder it runs in: copy it into the game folder, the one that holds " +
                          gameProgram + ", and run it there, or drag the game folder's " + expected +
                          " onto it.");
    }
    // A folder given was taken for the game folder above: this one stands where the settings file should.
    if (kind == PathKind::Folder)
        return cannot(full +
                      " is a folder, not a settings file. Tarrow cannot read a folder, so it uses every "
                      "default. Delete the folder or rename it, and put the settings file " +
                      expected + " in its place.");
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
    bool reaches = kind != PathKind::File || readerReaches(full);
    Report report = checkSettings(reader.c_str(), reaches ? bytes : "");
    if (!reaches) {
        report.pathTooLong = true;
        report.warnings.push_back("The path of this file is " + std::to_string(utf16Length(full)) +
                                  " characters long, and Windows' settings reader opens a file only by a "
                                  "path of at most " +
                                  std::to_string(longestReaderPath) +
                                  ", so Tarrow cannot read this file and uses every default. Move the game "
                                  "folder to a place with a shorter path, such as a game library folder "
                                  "near the root of a drive.");
    }
    // Another program's file, given by its name: not a near miss of Tarrow's, and none of Tarrow's
    // sections in it.
    if (reaches && given && !sameFileName(fileName, expected, true) &&
        !startsWith(fileName, stem(expected))) {
        bool tarrows = false;
        for (const Row& row : report.rows)
            tarrows = tarrows || row.source != Source::MissingSection;
        if (!tarrows)
            return notSettingsFile(notTextReason(bytes).empty()
                                       ? "a file with none of Tarrow's sections in it"
                                       : "a file that is not text");
    }
    checkPlace(folder, fileName, kind == PathKind::File, &report);
    writeText(out, withLastGame(reportText(full, kind == PathKind::File, report),
                                lastGameSection(recordPath, report)));
    return report.warnings.empty() ? 0 : 1;
}

} // namespace tarrowcheck
