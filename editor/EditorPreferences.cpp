/*
 * Loads and saves the editor's preferences as a small JSON file in a given folder. Reading is
 * capped in size, parsed without exceptions and keeps only "dark". Writing stores that one field
 * and replaces the file atomically, so only the theme survives a round trip.
 */
#include "editor/EditorPreferences.h"

#include "platform/framework/AtomicFile.h"
#include "platform/framework/FileBytes.h"
#include "platform/framework/JsonNumbers.h"

#include <nlohmann/json.hpp>

namespace {

// 1u << 20 is 1,048,576 bytes.
constexpr std::size_t kMaxPreferencesFileSize = 1u << 20;

std::string pathIn(const std::string& folder) { return folder + "/" + kPreferencesFileName; }

}  // namespace

EditorPreferences PreferencesFromText(std::string_view text) {
    EditorPreferences preferences;
    // With exceptions off, malformed text gives a discarded value, which the object check rejects.
    const auto document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) return preferences;
    const auto dark = document.find("dark");
    if (dark == document.end()) return preferences;
    // A "dark" that doesn't convert leaves the automatic theme, 0.
    if (const auto value = JsonToInt32(*dark)) preferences.dark = *value;
    return preferences;
}

std::string PreferencesFileText(const EditorPreferences& preferences) {
    return nlohmann::json{{"dark", preferences.dark}}.dump();
}

EditorPreferences ReadPreferencesFile(const std::string& folder) {
    const auto bytes = ReadFileCapped(pathIn(folder), kMaxPreferencesFileSize);
    if (!bytes) return {};
    return PreferencesFromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool WritePreferencesFile(const std::string& folder, const EditorPreferences& preferences) {
    const std::string text = PreferencesFileText(preferences);
    return WriteFileAtomically(pathIn(folder), text.data(), text.size());
}
