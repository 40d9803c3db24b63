// Any text as the preferences file: it must give a theme without crashing, and the theme it gives must come back
// unchanged through the file the plug-in writes.
#include "editor/EditorPreferences.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const EditorPreferences read = PreferencesFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    const EditorPreferences again = PreferencesFromText(PreferencesFileText(read));
    const EditorPreferences initial;
    if (again.dark != read.dark || read.tilt != initial.tilt || read.dbRange != initial.dbRange) {
        std::abort();
    }
    return 0;
}
