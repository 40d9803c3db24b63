/*
 * Finds the per-user settings folder from the environment: VARDEK_SETTINGS_DIR if non-empty, then
 * XDG_CONFIG_HOME, else HOME plus "/.config". It can also create a folder one level deep when
 * querying it fails.
 */
#include "platform/framework/SettingsFolder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::string nonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so the callers' emptiness tests treat unset and empty
    // alike.
    return value ? std::string(value) : std::string();
}

std::string settingsRoot() {
    if (auto root = nonEmptyEnvironment("VARDEK_SETTINGS_DIR"); !root.empty()) return root;
    if (auto root = nonEmptyEnvironment("XDG_CONFIG_HOME"); !root.empty()) return root;
    return nonEmptyEnvironment("HOME") + "/.config";
}

}  // namespace

std::string UserSettingsFolder(const std::string& pluginName) { return settingsRoot() + "/" + pluginName; }

void EnsureFolderExists(const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) mkdir(folder.c_str(), 0777);  // the umask filters the mode
}
