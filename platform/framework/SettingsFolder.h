#pragma once

#include <string>

// The plug-in's per-user settings folder: the per-user application-settings root, then "/" and the plug-in name.
// On this machine the root is $VARDEK_SETTINGS_DIR when set (tests point it at a scratch folder), else the XDG
// configuration folder ($XDG_CONFIG_HOME, else $HOME/.config). The folder is not created here.
std::string UserSettingsFolder(const std::string& pluginName);

// Creates the folder (one level; its parent must exist) when querying its status fails, with the user's default
// permissions. Failures are silent: whoever uses the folder then finds nothing.
void EnsureFolderExists(const std::string& folder);
