#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/AutoSetCompressor.h"
#include "plugin/SnapshotJson.h"
#include "plugin/StateChunkFields.h"
#include "plugin/VardekTolvanic.h"

using nlohmann::json;

namespace {

// What a state text holds, gathered in full before anything in the plug-in changes.
struct StagedState {
    std::array<std::optional<double>, kNumParams> params;
    std::array<std::optional<AutoSetState>, kNumCharacters> models;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the JSON text of a state chunk lies, when a positive length word stands before it.
struct StateText {
    std::string_view text;  // up to the first zero byte; all that follows the length word when it is cut short
    int end = -1;           // position behind the state; -1 when the length runs past the chunk's end
};

std::optional<StateText> FindStateText(const IByteChunk& chunk, int startPos)
{
    int32_t length = 0;
    if (startPos < 0 || chunk.GetInt32(length, startPos) < 0 || length <= 0) {
        return std::nullopt;
    }
    const int64_t textPos = static_cast<int64_t>(startPos) + 4;
    const char* begin = reinterpret_cast<const char*>(chunk.GetData() + textPos);
    const int64_t available = chunk.Size() - textPos;
    if (length > available) {
        return StateText{std::string_view(begin, static_cast<std::size_t>(available)), -1};
    }
    return StateText{std::string_view(begin, static_cast<std::size_t>(std::find(begin, begin + length, '\0') - begin)),
                     static_cast<int>(textPos + length)};
}

// The writer's text is an object. JSON allows whitespace before it, and a byte-order mark before that.
bool OpensAnObject(std::string_view text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    return first != std::string_view::npos && text[first] == '{';
}

StateRefusal ParseObject(std::string_view text, json& root)
{
    try {
        root = json::parse(text);
        return StateRefusal::None;
    } catch (const json::parse_error& error) {
        // The parser names the byte where it stopped: one past the last when the text ended too soon.
        return error.byte > text.size() ? StateRefusal::CutShort : StateRefusal::Damaged;
    } catch (const json::out_of_range&) {
        return StateRefusal::ValueOutOfRange;  // a number beyond a double's range
    }
}

// A text that opens an object is the writer's, and is never read as raw parameter values, whatever is wrong with
// the rest: that would turn the length word and the text into gains and amounts. A null root stands for an empty
// object. Anything else may be the framework's own format (nullopt).
std::optional<StateRefusal> ReadText(std::string_view text, json& root)
{
    if (OpensAnObject(text)) {
        return ParseObject(text, root);
    }
    if (json::parse(text, nullptr, false).is_null()) {
        root = json::object();
        return StateRefusal::None;
    }
    return std::nullopt;
}

// The text's parameters by name (the later of two entries for one name wins) and its models; nullopt when a value
// has the wrong type. A model block that is well typed but unusable is skipped and its model kept as it is.
std::optional<StagedState> StageText(const json& root, const IPluginBase& plugin)
{
    StagedState staged;
    const json absent;
    const auto paramsIt = root.find("params");
    const json& params = paramsIt == root.end() ? absent : *paramsIt;
    if (!params.is_null() && !params.is_array() && !(params.is_object() && params.empty())) {
        return std::nullopt;
    }
    if (params.is_array()) {
        for (const json& entry : params) {
            if (!entry.is_object()) {
                return std::nullopt;
            }
            const auto name = entry.find("name");
            if (name == entry.end() || !name->is_string()) {
                return std::nullopt;
            }
            for (int i = 0; i < plugin.NParams(); ++i) {
                if (*name != plugin.GetParam(i)->GetName()) {
                    continue;
                }
                const auto value = entry.find("value");
                if (value == entry.end() || !value->is_number()) {
                    return std::nullopt;
                }
                staged.params[i] = plugin.GetParam(i)->Constrain(value->get<double>());
            }
        }
    }

    const auto autoset = root.find("autoset");
    if (autoset != root.end() && autoset->is_object()) {
        for (int character = 0; character < kNumCharacters; ++character) {
            const auto block = autoset->find(kModelKeys[character]);
            if (block == autoset->end()) {
                continue;
            }
            AutoSetState snapshot;
            switch (SnapshotFromJson(*block, snapshot)) {
            case SnapshotReading::WrongType: return std::nullopt;
            case SnapshotReading::Unusable: break;
            case SnapshotReading::Complete: staged.models[character] = std::move(snapshot); break;
            }
        }
    }
    return staged;
}

// The framework's raw block as its own writer makes it: a value for every parameter, each finite and within its
// parameter's range. Rounding a value between steps is the framework reader's. Whole bytes that are no such block
// are some other file: the writer never makes a value outside its range.
StateRefusal CheckRawBlock(const IPluginBase& plugin, const IByteChunk& chunk, int startPos)
{
    if (startPos < 0 || static_cast<int64_t>(startPos) + 8 * plugin.NParams() > chunk.Size()) {
        return StateRefusal::CutShort;
    }
    for (int i = 0; i < plugin.NParams(); ++i) {
        double value = 0.0;
        chunk.GetDouble(value, startPos + 8 * i);
        const IParam& param = *plugin.GetParam(i);
        if (!(value >= param.GetMin() && value <= param.GetMax())) {  // not a number fails both
            return StateRefusal::NotThisPlugins;
        }
    }
    return StateRefusal::None;
}

}  // namespace

bool VardekTolvanic::WriteStateChunk(IByteChunk& chunk)
{
    json params = json::array();
    for (int i = 0; i < NParams(); ++i) {
        params.push_back({{"name", GetParam(i)->GetName()}, {"value", GetParam(i)->Value()}});
    }
    json root = json::object();
    root["version"] = GetVersionString();
    root["params"] = std::move(params);

    const std::array<StoredModel, kNumCharacters> models = [this] {
        std::lock_guard<std::mutex> reader(storedModelsReader);
        return storedModels.Read();
    }();
    for (int character = 0; character < kNumCharacters; ++character) {
        if (models[character].written) {
            root["autoset"][kModelKeys[character]] = SnapshotToJson(models[character].state);
        }
    }

    const std::string text = root.dump();
    chunk.PutInt32(static_cast<int32_t>(text.size()));
    chunk.PutBytes(text.data(), static_cast<int>(text.size()));
    return chunk.Size() > 0;
}

bool VardekTolvanic::ModelQualifiesForState(int character) const
{
    const AutoSetCompressor& model = *Models()[character];
    return model.hasValidAudio() || model.hasConverged() || modelRestored[character];
}

void VardekTolvanic::PublishStoredModels()
{
    std::array<StoredModel, kNumCharacters>& draft = storedModels.Draft();
    for (int character = 0; character < kNumCharacters; ++character) {
        draft[character].written = ModelQualifiesForState(character);
        if (draft[character].written) {
            draft[character].state = Models()[character]->getStoredState();
        }
    }
    storedModels.Publish();
}

int VardekTolvanic::RefuseState(StateRefusal reason)
{
    lastStateRefusal = reason;
    return -1;
}

int VardekTolvanic::ReadStateChunk(const IByteChunk& chunk, int startPos)
{
    lastStateRefusal = StateRefusal::None;
    const std::optional<StateText> found = FindStateText(chunk, startPos);
    json root;
    // A length that runs past the end may still be a raw block's first value; only the raw reading tells.
    const std::optional<StateRefusal> textReading =
        found && found->end >= 0 ? ReadText(found->text, root) : std::nullopt;
    if (!textReading) {
        const StateRefusal refusal = CheckRawBlock(*this, chunk, startPos);
        if (refusal == StateRefusal::None) {
            return ReadRawParamState(chunk, startPos);
        }
        // A cut text reads as anything; what the user needs to hear is that it was cut.
        const bool cutText = found && found->end < 0 && OpensAnObject(found->text);
        return RefuseState(cutText ? StateRefusal::CutShort : refusal);
    }
    if (*textReading != StateRefusal::None) {
        return RefuseState(*textReading);
    }
    const std::optional<StagedState> staged = StageText(root, *this);
    if (!staged) {
        return RefuseState(StateRefusal::Damaged);
    }

    for (int i = 0; i < NParams(); ++i) {
        if (staged->params[i]) {
            GetParam(i)->Set(*staged->params[i]);
        }
    }
    {
        // The type and amount rules apply once, with the models as restored. A restored model keeps the target it
        // was saved with: the amount's recommendation step would move what was just restored, and every load and
        // save would drift it further.
        std::lock_guard<std::mutex> lock(modelLock);
        std::array<bool, kNumCharacters> restored{};
        for (int character = 0; character < kNumCharacters; ++character) {
            if (staged->models[character]) {
                Models()[character]->setState(*staged->models[character]);
                modelRestored[character] = true;
                restored[character] = true;
            }
        }
        ApplyCompressionType();
        ApplyCompressionAmount(restored);
        PublishStoredModels();
    }
    for (int i = 0; i < NParams(); ++i) {
        if (i != kParamCompressionType && i != kParamCompressionAmount) {
            OnParameterChanged(i, kParamSourceRecall, -1);
        }
        OnEditorParamChange(i, kParamSourceRecall);
    }
    if (editorOpen.load()) {
        SendAutoSetReadiness();
    }
    return found->end;
}
