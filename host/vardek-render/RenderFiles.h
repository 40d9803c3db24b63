#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the two paths name the same file (or the same place, when neither exists yet).
bool SameFile(const std::string& a, const std::string& b);

// The bytes of a whole state or preset file (at most the size of the largest preset file the plug-in reads); false
// with error set, and the reason in it, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
