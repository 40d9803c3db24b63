#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The editor's settings kept outside the host's project. Only the colour theme is stored; tilt and dbRange travel
// to the page with the plug-in information.
struct EditorPreferences {
    std::int32_t dark = 0;  // 0 automatic, 1 light, 2 dark
    double tilt = 0.0;
    std::int32_t dbRange = -120;
};

inline constexpr char kPreferencesFileName[] = "preferences.json";

// Strict JSON (no comments, nothing after the value, a UTF-8 byte-order mark skipped) whose top level is an object
// with a numeric or boolean "dark". Anything else, or a number that does not fit 32 bits, gives the automatic
// theme; tilt and dbRange always keep their initial values.
EditorPreferences PreferencesFromText(std::string_view text);

// Exactly {"dark":N}: compact, no line end.
std::string PreferencesFileText(const EditorPreferences& preferences);

// Reads folder/preferences.json; a missing, unreadable or oversized file gives the initial record.
EditorPreferences ReadPreferencesFile(const std::string& folder);

// Replaces folder/preferences.json atomically; a missing folder is not created and nothing is written.
bool WritePreferencesFile(const std::string& folder, const EditorPreferences& preferences);
