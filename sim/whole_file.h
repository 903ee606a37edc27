// A whole file read into memory, byte for byte: the one reader of the tests and the tools that
// link the stand-in host.
#pragma once
#include <string>

namespace sim {

// path is UTF-8 on every platform. False when the file cannot be opened or read; text then holds what was
// read, if anything.
bool readWholeFile(const std::string& path, std::string* text);

} // namespace sim
