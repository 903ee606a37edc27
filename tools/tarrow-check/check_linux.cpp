// The check's platform on Linux, for modders: names are the bytes they are, the console is a
// terminal that takes UTF-8, and no window closes behind the program.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check.h"
#include "sim/whole_file.h"

namespace tarrowcheck {

const char programName[] = "tarrow-check";
const char folderSeparator[] = "/";
const bool namesIgnoreCase = false;

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool isSeparator(char c) {
    return c == '/';
}

// A path that starts with / comes back as it is, and so does any path when getcwd fails. Only a
// leading "./" is dropped; ".." and links stay unresolved.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (!getcwd(here, sizeof here)) return path;
    // From /home/x, "./a.ini" gives /home/x/a.ini, while "." and "" both give /home/x/ with its
    // slash kept.
    std::string relative = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
    if (relative == ".") relative = "";
    return std::string(here) + "/" + relative;
}

// stat follows links, so a link to a folder is a Folder and a dangling one is Missing. Whatever
// exists and is no folder counts as File.
PathKind pathKind(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

std::vector<FolderEntry> folderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::string path = folder.empty() ? "." : folder;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            // Asking pathKind about the joined path makes a link to a folder count as a folder.
            entries.push_back({entry->d_name, pathKind(path + "/" + entry->d_name) == PathKind::Folder});
        }
        closedir(dir);
    }
    return entries;
}

ReadResult readWholeFile(const std::string& path, std::string* bytes, std::string* why) {
    // No Linux file is ever held shut by another program.
    return sim::readWholeFile(path, bytes, why) == sim::FileRead::Read ? ReadResult::Read
                                                                       : ReadResult::Failed;
}

// No limit: readerReaches accepts every path without looking at this value.
const size_t longestReaderPath = 0;

bool readerReaches(const std::string&) {
    return true;
}

// The change holds for the whole process: relative paths given to the functions above resolve from
// the new folder afterwards.
bool enterFolder(const std::string& folder) {
    return folder.empty() || chdir(folder.c_str()) == 0;
}

std::string readerName(const std::string& fileName) {
    return "./" + fileName;
}

void writeText(FILE* stream, const std::string& text) {
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

bool aloneOnConsole() {
    return false;
}

} // namespace tarrowcheck
