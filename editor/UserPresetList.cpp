/*
 * Lists the user presets by reading the folder's entries and keeping those whose name ends in
 * ".fxp", then turns the kept names into the JSON text the page receives.
 */
#include "editor/UserPresetList.h"

#include "editor/VisibleName.h"
#include "platform/framework/SettingsFolder.h"

#include <nlohmann/json.hpp>

#include <dirent.h>

#include <string_view>

std::vector<std::string> ScanUserPresetFolder(const std::string& folder) {
    EnsureFolderExists(folder);
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, not a failure.
    if (!listing) return names;
    constexpr std::string_view kEnding = ".fxp";
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        // The ending is matched case-sensitively, so "Bus.FXP" is skipped; a bare ".fxp" leaves an
        // empty name, which ShowsNothing drops.
        if (name.size() < kEnding.size() || name.substr(name.size() - kEnding.size()) != kEnding) continue;
        const std::string_view preset = name.substr(0, name.size() - kEnding.size());
        if (!ShowsNothing(preset)) names.emplace_back(preset);
    }
    closedir(listing);
    return names;
}

std::string UserPresetListJson(const std::vector<std::string>& names) {
    // dump(-1) gives compact text and false keeps UTF-8 unescaped; the replace handler swaps bad
    // bytes instead of throwing.
    return nlohmann::json(names).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
