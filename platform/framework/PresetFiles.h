#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IPluginBase;
enum class FxpRefusal;

// Program (".fxp") files of the plug-in's whole state.

// Writes the current state to path, atomically: an existing file is replaced whole or not at all. On failure
// prints "Error <errno> " on standard output and returns false.
bool SaveProgramAsFXP(IPluginBase& plugin, const std::string& path);

// Reads a program file and restores it; the current preset then holds the state and takes the file's preset name.
// A file that cannot be read, is larger than the cap, is not a complete program of this plug-in or holds a state
// that the plug-in's reader refuses is refused (false) and changes nothing; the bytes' reader then gives the reason
// in why, where it is given.
bool LoadProgramFromFXP(IPluginBase& plugin, const std::string& path);
bool LoadProgramFromFXPBytes(IPluginBase& plugin, const std::vector<std::uint8_t>& bytes, FxpRefusal* why = nullptr);
