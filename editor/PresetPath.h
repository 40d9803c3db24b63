#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file of a user preset: settings folder, "/", the name, ".fxp". The name comes from the page, one byte per
// character (Latin-1); it is turned into UTF-8 so that the name the preset list shows (file names are UTF-8 here)
// finds its file again. A name that is not a plain file name on this platform names no preset (nullopt): one
// holding a separator or a control character, "." or "..", or a name the platform reserves.
std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText);

// The platform's own rules on top of the common ones, one seam file per flavour. `name` is UTF-8, without ".fxp".
bool IsReservedOnPlatform(std::string_view name);
