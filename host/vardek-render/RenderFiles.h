#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AtomicFile;

// True when path names a device, a pipe or a socket (through its links, if any): nothing a file may be renamed over.
bool IsSpecialFile(const std::string& path);

// True when the two paths name the same file, or the same place in the same folder when neither exists yet,
// whatever links, "." and ".." lead there. Two paths either of which cannot be resolved are never the same: opening
// it tells why.
bool SameFile(const std::string& a, const std::string& b);

// The bytes of a whole state or preset file (at most the size of the largest preset file the plug-in reads); false
// with error set, and the reason in it, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Why file, to be written at path, could not be created, in the user's words: the system's reason (errno), after
// the folder's name when it was the folder that refused a new file.
std::string CannotCreate(const std::string& path, const AtomicFile& file);
