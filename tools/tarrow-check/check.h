// The settings check: reads a KelmTarrow.ini as the plugin will, and says in a player's words what
// the plugin will do with it and what in it does not work as it looks. Shared by KelmTarrow-check.exe,
// tarrow-check (Linux) and tarrow-sim. The values come through the plugin's own settings code (the
// settings table, loadSharedState and the platform's readSettingInt); the lines of the file are read
// here by the same rules as Windows' profile reader, to say where each value stands.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/shared_state.h"

namespace tarrowcheck {

// ---- the file's lines, as Windows' profile reader splits them ----

// One line that is a section header or a key. Names and values are UTF-16 units, trimmed as the
// reader trims them; text shows them with anything but printable ASCII as '?'.
struct IniEntry {
    int line;       // 1-based; CRLF ends one line
    bool header;    // [name]
    bool hasEquals; // a key line with '='
    std::u16string name;
    std::u16string value; // after '=', as the reader captures it
};

// Decodes the bytes as the reader does (byte-order marks for UTF-8, UTF-16LE and UTF-16BE, else
// code page 1252) and keeps the headers and keys in file order; blank lines are dropped.
std::vector<IniEntry> readIniEntries(const std::string& bytes);

std::string shownText(const std::u16string& units);
// Names compare as the reader compares them: A-Z folded to a-z, nothing else.
bool sameName(const std::u16string& name, const char* known);

// ---- what the plugin makes of a file ----

enum class Source { File, MissingSection, MissingKey, EmptyValue };

struct Row {
    const Setting* setting;
    int32_t read;   // what readSettingInt gives, as the plugin asks
    int32_t effect; // the field loadSharedState filled: 0 or 1 for a flag
    Source source;
    int line; // where the value that counts stands, 0 if nowhere
    std::string remark;
};

struct Report {
    std::vector<Row> rows; // in the settings table's order
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
};

// The values at readPath (as the plugin names its file; a missing file gives every default) and
// the warnings about what the file says. bytes: the file's content, empty when there is none.
Report checkSettings(const char* readPath, const std::string& bytes);

// Warnings about where the file lies: its name, the game's files beside it, near misses.
// folder: where the file is or should be ("" for the current folder); fileName: the file's name.
void checkPlace(const std::string& folder, const std::string& fileName, bool fileFound, Report* report);

// tarrow-sim's hook: the warnings about the file at path on err, one line each after prefix.
// Nothing when there is no such file.
void printFileWarnings(const char* path, FILE* err, const char* prefix);

// ---- the program ----

// Exit status: 0 nothing to warn about, 1 warnings, 2 cannot run.
int runCheck(int argc, char** argv, FILE* out, FILE* err);

// True when this process has its console window to itself, as when started from Explorer: the
// window closes with the program, so it waits for Enter first. Defined per platform.
bool aloneOnConsole();

} // namespace tarrowcheck
