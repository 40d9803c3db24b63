// What the page asks of the plug-in with tagged messages.
#include "editor/MessageTags.h"
#include "editor/PresetPath.h"
#include "editor/UserPresetList.h"
#include "platform/framework/JsonNumbers.h"
#include "platform/framework/PresetFiles.h"
#include "platform/framework/SettingsFolder.h"
#include "plugin/VardekTolvanic.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// The bytes up to the first zero byte (base64 padding leaves zeros behind the text) or the data's end.
std::string_view messageText(int dataSize, const void* data)
{
    // A null pointer or a size of zero or less gives empty text. That text is not "Empty" and
    // names no preset.
    if (!data || dataSize <= 0) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(data);
    // With no zero byte, find returns the end and the whole buffer is taken.
    return std::string_view(bytes, std::find(bytes, bytes + dataSize, '\0') - bytes);
}

// Decimal the usual way: leading white space, an optional sign, the digits up to the first other character;
// no digits give 0. A number beyond 32 bits is no number (nullopt).
std::optional<int> leadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    // The sign is read before it is skipped, so "-5" keeps negative true and then reads 5.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is the size of INT_MIN, so "-2147483648" fits. "2147483648" passes here but is
        // refused after negation, and longer digit runs stop before long long can overflow.
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    // Only a positive value can exceed the range here. With no digits the result is 0, so "abc"
    // yields 0.
    if (value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<nlohmann::json> parseObject(std::string_view text)
{
    // With exceptions off, malformed text gives a discarded value instead of throwing. That value,
    // like an array or a number, is not an object.
    auto document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    return document;
}

}  // namespace

bool VardekTolvanic::OnMessageFromPage(int msgTag, int /*ctrlTag*/, int dataSize, const void* data)
{
    const std::string_view text = messageText(dataSize, data);
    const std::string settingsFolder = UserSettingsFolder(GetPluginName());

    switch (msgTag) {
        case kMsgTagLoadFactoryPreset:
            // The "Empty" factory name resets every parameter to its default and sends each new
            // value out again.
            if (text == "Empty") {
                DefaultParamValues();
                for (int i = 0; i < NParams(); ++i) {
                    SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
                }
            } else {
                RestorePreset(std::string(text));
            }
            break;

        case kMsgTagLoadUserPreset:
            // A name that UserPresetPath refuses is ignored without any reply.
            if (const auto path = UserPresetPath(settingsFolder, text)) {
                LoadProgramFromFXP(*this, *path);
            }
            break;

        case kMsgTagSaveUserPreset: {
            // The save path uses the name trimmed of invisible ends. The lock is the same one
            // SavePreferences takes, so the two file writes never overlap.
            if (const auto path = UserPresetPathForSaving(settingsFolder, text)) {
                std::lock_guard<std::mutex> lock(fileWriteMutex);
                SaveProgramAsFXP(*this, *path);
            }
            // The folder is rescanned and the list sent even when the name was refused, so the
            // page always gets the current list back.
            ScanUserPresets();
            const std::string presets = UserPresetListJson(userPresetNames);
            SendArbitraryMsgFromDelegate(kMsgTagUserPresetList, static_cast<int>(presets.size()), presets.data());
            break;
        }

        case kMsgTagResetLearning:
            ResetLearning();
            break;

        case kMsgTagSetPreferences: {
            const auto document = parseObject(text);
            if (!document) {
                break;
            }
            const auto dark = document->find("dark");
            // "dark" must be a JSON string; a JSON number is ignored. "2" gives 2, "2x" gives 2
            // and "abc" gives 0.
            if (dark == document->end() || !dark->is_string()) {
                break;
            }
            if (const auto theme = leadingInteger(dark->get<std::string>())) {
                editorPreferences.dark = *theme;
                SavePreferences(editorPreferences);
            }
            break;
        }

        case kMsgTagResizeEditor: {
            const auto document = parseObject(text);
            if (!document) {
                break;
            }
            const auto y = document->find("y");
            const auto x = document->find("x");
            // Both keys must be present; "y" is the height and "x" the width.
            if (y == document->end() || x == document->end()) {
                break;
            }
            const auto height = JsonToInt32(*y);
            const auto width = JsonToInt32(*x);
            if (width && height) {
                ResizeEditorFromPage(*width, *height);
            }
            break;
        }

        default:
            break;
    }
    // Every tag, known or not, is reported as handled.
    return true;
}
