// The plug-in's files in the per-user settings folder: the colour theme and the user presets.
#include "editor/UserPresetList.h"
#include "platform/framework/SettingsFolder.h"
#include "plugin/VardekTolvanic.h"

EditorPreferences VardekTolvanic::LoadPreferences()
{
    const std::string folder = UserSettingsFolder(GetPluginName());
    EnsureFolderExists(folder);
    return ReadPreferencesFile(folder);
}

void VardekTolvanic::SavePreferences(const EditorPreferences& preferences)
{
    std::lock_guard<std::mutex> lock(fileWriteMutex);
    WritePreferencesFile(UserSettingsFolder(GetPluginName()), preferences);
}

void VardekTolvanic::ScanUserPresets()
{
    userPresetNames = ScanUserPresetFolder(UserSettingsFolder(GetPluginName()));
}
