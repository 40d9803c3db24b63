#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file of a user preset: settings folder, "/", the name, ".fxp". The page sends the name as UTF-8 and file
// names are UTF-8 here, so the bytes are kept as they are: the name the preset list shows finds its file again.
// A name that is not a plain file name on this platform names no preset (nullopt): an empty name or one that shows
// nothing, text that is not valid UTF-8, one holding a separator or a control character, "." or "..", or a name the
// platform reserves. A load takes the name as it is: the list shows the names as the files have them.
std::optional<std::string> UserPresetPath(const std::string& folder, std::string_view pageText);

// The file a preset is saved to: the name without what shows nothing at its ends, so that " Bus", "Bus" and "Bus "
// are one preset.
std::optional<std::string> UserPresetPathForSaving(const std::string& folder, std::string_view pageText);

// The platform's own rules on top of the common ones, one seam file per flavour. `name` is UTF-8, without ".fxp".
bool IsReservedOnPlatform(std::string_view name);
