#include "editor/PresetPath.h"

// Every byte but "/" and NUL is allowed in a macOS file name, and those are refused for both platforms already.
bool IsReservedOnPlatform(std::string_view) { return false; }
