// The settings check: reads a KelmTarrow.ini as the plugin will, and says in a player's words what
// the plugin will do with it and what in it does not work as it looks. Shared by KelmTarrow-check.exe,
// tarrow-check (Linux) and tarrow-sim. The values come through the plugin's own settings code (the
// settings table, loadSharedState and the platform's readSettingInt); the lines of the file are read
// here by the same rules as Windows' profile reader, to say where each value stands.
// All text here is UTF-8: paths, names and messages.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/shared_state.h"

namespace tarrowcheck {

// ---- the file's lines, as Windows' profile reader splits them ----

// One line that is a section header or a key. Names and values are UTF-16 units, trimmed as the
// reader trims them.
struct IniEntry {
    int line;       // 1-based; CRLF ends one line
    bool header;    // [name]
    bool hasEquals; // a key line with '='
    std::u16string name;
    std::u16string value; // after '=', as the reader captures it
    std::u16string after; // a header's: the rest of its line after the last ']', which nothing reads
};

// Decodes the bytes as the reader does (byte-order marks for UTF-8, UTF-16LE and UTF-16BE, else
// code page 1252) and keeps the headers and keys in file order; blank lines are dropped. asUtf8:
// decoded as UTF-8 with no mark, as the person who wrote them saw them.
std::vector<IniEntry> readIniEntries(const std::string& bytes, bool asUtf8 = false);

// Why the bytes are not a settings file that a person wrote, or "" when they are.
std::string notTextReason(const std::string& bytes);
// A rich-text file, as WordPad saves one.
bool isRichText(const std::string& bytes);
// UTF-8 with no byte-order mark that holds letters beyond ASCII: Windows reads it as code page 1252.
bool utf8WithoutMark(const std::string& bytes);

// Units as a player reads them: UTF-8, with each invisible or control character named in brackets
// ("[no-break space]"), and a long text cut to a readable length.
std::string shownText(const std::u16string& units);
// What to say about the invisible characters in units, or "" when there are none.
std::string invisibleNote(const std::u16string& units);
// Names compare as the reader compares them: A-Z folded to a-z, nothing else.
bool sameName(const std::u16string& name, const char* known);

// ---- what the plugin makes of a file ----

// How far below their ceilings both deletion ranges dip even at a steady good frame rate: the good
// verdict lapses for up to a second every five or six, and while it does the ranges shrink by up to
// a unit each 100 ms. tarrow-sim's GuideFigures test measures it against the governor.
constexpr int32_t rangeDipAtGoodFrameRate = 10;

enum class Source { File, MissingSection, MissingKey, EmptyValue };

struct Row {
    const Setting* setting;
    int32_t read;   // what readSettingInt gives, as the plugin asks
    int32_t effect; // the field loadSharedState filled: 0 or 1 for a flag
    Source source;
    int line;     // where the value that counts stands, 0 if nowhere
    bool misread; // the value in the file does not read as it looks
    std::string remark;
};

// What Tarrow will do with the file, as far as the check can tell; the closing line says it. A later
// one outweighs an earlier one.
enum class Outcome {
    ReadsIt,       // Tarrow reads this file
    NotLoaded,     // the game will not load Tarrow from this folder as it stands
    NotInstalled,  // no KelmTarrow.asi here
    NotGameFolder, // no RDR2.exe beside it
    OtherName,     // the file is not named KelmTarrow.ini
};

struct Report {
    std::vector<Row> rows; // in the settings table's order
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    Outcome outcome = Outcome::ReadsIt;
    bool otherFileBeside = false; // otherName: a KelmTarrow.ini lies beside the file
    bool pathTooLong = false;     // the settings reader cannot open the file by its path
};

// The values at readPath (as the plugin names its file; a missing file gives every default) and
// the warnings about what the file says. bytes: the file's content, empty when there is none.
Report checkSettings(const char* readPath, const std::string& bytes);

// ---- the program ----

// Exit status: 0 nothing to warn about, 1 warnings, 2 cannot run. args: UTF-8, args[0] the program.
int runCheck(const std::vector<std::string>& args, FILE* out, FILE* err);

// tarrow-sim's hook: the warnings about the file at path on err, one line each after prefix.
// Nothing when there is no such file.
void printFileWarnings(const char* path, FILE* err, const char* prefix);

// ---- the platform: files and folders by UTF-8 names, and the console (check_windows.cpp,
// check_linux.cpp) ----

extern const char programName[];
extern const char folderSeparator[]; // "\\" or "/"
extern const bool namesIgnoreCase;   // Windows finds a file whatever the case of its name

// The program's arguments in UTF-8 (on Windows from the wide command line, whatever the code page).
std::vector<std::string> programArguments(int argc, char** argv);
std::string absolutePath(const std::string& path);
bool isSeparator(char c);

enum class PathKind { Missing, File, Folder };
PathKind pathKind(const std::string& path);

struct FolderEntry {
    std::string name;
    bool folder;
};
std::vector<FolderEntry> folderEntries(const std::string& folder);

enum class ReadResult { Read, Locked, Failed };
// The whole file; on failure, what the system said, in words, in *why.
ReadResult readWholeFile(const std::string& path, std::string* bytes, std::string* why);

// Whether Windows' settings reader can open a file by this full path: at most longestReaderPath
// UTF-16 units on Windows (MAX_PATH with its NUL), any path on Linux.
bool readerReaches(const std::string& fullPath);
extern const size_t longestReaderPath;

// Makes folder the current one, so that a relative name reaches what the plugin would reach there.
bool enterFolder(const std::string& folder);
// The relative name that the settings reader takes for a file in the current folder, as the plugin
// names its own (".\KelmTarrow.ini"); "" when the reader cannot name it (a letter outside the ANSI
// code page).
std::string readerName(const std::string& fileName);

// Text to a stream: to a console as the letters they are, else as UTF-8 bytes.
void writeText(FILE* stream, const std::string& text);

// True when this process has its console window to itself, as when started from Explorer: the
// window closes with the program, so it waits for Enter first.
bool aloneOnConsole();

} // namespace tarrowcheck
