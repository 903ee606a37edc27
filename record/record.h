// The one reader of the record of a game, KelmTarrow.log (docs/RECORD.md): what the plugin wrote,
// as far as it can be read, and what could not be. For the check and tarrow-sim. It never fails: a file that
// is no record, or is damaged, gives a Record that says so.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace record {

constexpr int knownFormat = 1;
constexpr int categoryCount = 5; // objects, weapons, corpses, vehicles, horses: the record's order
extern const char* const categoryNames[categoryCount];
constexpr size_t readLimit = 4u << 20; // bytes read of a file; a record stops at 1 MiB
constexpr int secondsPerLine = 60;     // a minute line's seconds, unless it ends early

// One evaluated second.
struct Second {
    int32_t count = 0;
    bool good = false, loading = false, notReady = false;
    int64_t elapsed = 1; // calendar seconds since the evaluation before
};

struct Minute {
    int number = 0;
    std::vector<Second> seconds;
    int64_t at = 0;
    int townLowest = 0, townEnd = 0, wildLowest = 0, wildEnd = 0;
    int64_t holds[categoryCount] = {}, releases[categoryCount] = {};
};

struct Setting {
    std::string key;
    int32_t value = 0;
};

struct Record {
    bool empty = false;    // no byte at all
    bool isRecord = false; // the first line is "tarrow-record N"
    int format = 0;
    bool newerFormat = false; // format > knownFormat: read as far as the known lines go
    std::string tarrowVersion;
    bool hasStart = false;
    int64_t started = 0;
    std::string startedText;       // as the player's clock showed it
    std::string settingsFile;      // "present", "absent", "unreadable"; empty when the line is missing
    std::vector<Setting> settings; // as read, in the file's order
    std::vector<Minute> minutes;
    bool capped = false;      // the cap's last line is there
    bool cutShort = false;    // the last line has no line end: the game stopped while writing it
    bool tooLong = false;     // more than readLimit bytes: the rest was not read
    int garbledLines = 0;     // lines that are no line of the format, or whose fields cannot be read
    int firstGarbledLine = 0; // its line number, from 1
    int unknownLines = 0;     // lines of kinds a newer format may have added
    int otherHeaders = 0;     // "tarrow-record" again after the first line: another copy wrote into it
};

Record parse(const std::string& text);
// The file's first readLimit bytes; false when it cannot be opened (error says why).
bool readFile(const std::string& path, std::string* text, bool* tooLong, std::string* error);

// What a damaged record could not give, a line each, in the words of the one that reads it: reader
// names it ("this check"), newerReader the file a player gets for a newer format.
std::vector<std::string> damageLines(const Record& game, const char* reader, const char* newerReader);

// A setting as the record has it; false when the record does not.
bool settingValue(const Record& record, const char* key, int32_t* value);

} // namespace record
