#pragma once

#include <string>
#include <vector>

// The names of the user presets in the folder (created first when it does not exist): every entry whose name ends
// in ".fxp" (lower case), without that ending, in the order the listing returns them. A name that shows nothing
// (an empty one, or one of invisible characters only) is left out: it would be a row of nothing.
std::vector<std::string> ScanUserPresetFolder(const std::string& folder);

// The compact JSON array of the names; bytes that are not valid UTF-8 become U+FFFD so the page always gets a list.
std::string UserPresetListJson(const std::vector<std::string>& names);
