#include <algorithm>
#include <array>
#include <optional>
#include <string>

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

// Where the JSON text of a state chunk lies, when its length word is sound.
struct StateText {
    std::string text;
    int end = -1;  // position behind the state
};

std::optional<StateText> FindStateText(const IByteChunk& chunk, int startPos)
{
    int32_t length = 0;
    if (startPos < 0 || chunk.GetInt32(length, startPos) < 0) {
        return std::nullopt;
    }
    const int64_t textPos = static_cast<int64_t>(startPos) + 4;
    if (length <= 0 || length > chunk.Size() - textPos) {
        return std::nullopt;
    }
    const char* begin = reinterpret_cast<const char*>(chunk.GetData() + textPos);
    StateText found;
    found.text.assign(begin, std::find(begin, begin + length, '\0'));
    found.end = static_cast<int>(textPos + length);
    return found;
}

enum class TextReading {
    Object,    // root holds the state's object
    Refused,   // the writer's text, corrupt or cut short
    NotAText,  // may be the framework's own format
};

// The writer's text opens its object right behind a length word that fits the chunk (JSON allows whitespace
// before it). Such bytes are never read as raw parameter values, whatever is wrong with the rest: that would turn
// the length word and the text into gains and amounts. A null root stands for an empty object. Anything else may be
// the framework's own format, whose doubles can hold any bytes.
TextReading ReadText(const std::optional<StateText>& found, json& root)
{
    if (!found) {
        return TextReading::NotAText;
    }
    const std::size_t first = found->text.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && found->text[first] == '{') {
        root = json::parse(found->text, nullptr, false);
        return root.is_discarded() ? TextReading::Refused : TextReading::Object;
    }
    if (json::parse(found->text, nullptr, false).is_null()) {
        root = json::object();
        return TextReading::Object;
    }
    return TextReading::NotAText;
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

int VardekTolvanic::ReadStateChunk(const IByteChunk& chunk, int startPos)
{
    const std::optional<StateText> found = FindStateText(chunk, startPos);
    json root;
    switch (ReadText(found, root)) {
    case TextReading::NotAText: return ReadRawParamState(chunk, startPos);
    case TextReading::Refused: return -1;
    case TextReading::Object: break;
    }

    StagedState staged;

    // Parameters by name; the later of two entries for one name wins.
    const json absent;
    const auto paramsIt = root.find("params");
    const json& params = paramsIt == root.end() ? absent : *paramsIt;
    if (!params.is_null() && !params.is_array() && !(params.is_object() && params.empty())) {
        return -1;
    }
    if (params.is_array()) {
        for (const json& entry : params) {
            if (!entry.is_object()) {
                return -1;
            }
            const auto name = entry.find("name");
            if (name == entry.end() || !name->is_string()) {
                return -1;
            }
            for (int i = 0; i < NParams(); ++i) {
                if (*name != GetParam(i)->GetName()) {
                    continue;
                }
                const auto value = entry.find("value");
                if (value == entry.end() || !value->is_number()) {
                    return -1;
                }
                staged.params[i] = GetParam(i)->Constrain(value->get<double>());
            }
        }
    }

    // Models: a block that is well typed but unusable is skipped and its model kept as it is.
    const auto autoset = root.find("autoset");
    if (autoset != root.end() && autoset->is_object()) {
        for (int character = 0; character < kNumCharacters; ++character) {
            const auto block = autoset->find(kModelKeys[character]);
            if (block == autoset->end()) {
                continue;
            }
            AutoSetState snapshot;
            switch (SnapshotFromJson(*block, snapshot)) {
            case SnapshotReading::WrongType: return -1;
            case SnapshotReading::Unusable: break;
            case SnapshotReading::Complete: staged.models[character] = std::move(snapshot); break;
            }
        }
    }

    for (int i = 0; i < NParams(); ++i) {
        if (staged.params[i]) {
            GetParam(i)->Set(*staged.params[i]);
        }
    }
    {
        // The type and amount rules apply once, with the models as restored. A restored model keeps the target it
        // was saved with: the amount's recommendation step would move what was just restored, and every load and
        // save would drift it further.
        std::lock_guard<std::mutex> lock(modelLock);
        std::array<bool, kNumCharacters> restored{};
        for (int character = 0; character < kNumCharacters; ++character) {
            if (staged.models[character]) {
                Models()[character]->setState(*staged.models[character]);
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
