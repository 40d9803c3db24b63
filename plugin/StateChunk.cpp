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

// The writer's text opens its object right behind the length word. Such bytes are never read as raw parameter
// values, whatever is wrong with the rest: that would turn the length word and the text into gains and amounts.
bool StartsLikeStateText(const IByteChunk& chunk, int startPos)
{
    uint8_t first = 0;
    return startPos >= 0 && chunk.GetBytes(&first, 1, startPos + 4) >= 0 && first == '{';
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

    for (int character = 0; character < kNumCharacters; ++character) {
        // One snapshot at a time: each holds a copy of the analyser's window.
        std::optional<AutoSetState> snapshot;
        {
            std::lock_guard<std::mutex> lock(modelLock);
            if (ModelQualifiesForState(character)) {
                snapshot = Models()[character]->getState();
            }
        }
        if (snapshot) {
            root["autoset"][kModelKeys[character]] = SnapshotToJson(*snapshot);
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

int VardekTolvanic::ReadStateChunk(const IByteChunk& chunk, int startPos)
{
    // Without a sound length word, or without a JSON text behind it, the framework's own format may be there
    // instead; a state text that is cut short or corrupt is refused.
    const std::optional<StateText> found = FindStateText(chunk, startPos);
    const auto notJson = [&] { return StartsLikeStateText(chunk, startPos) ? -1 : ReadRawParamState(chunk, startPos); };
    if (!found) {
        return notJson();
    }
    json root;
    try {
        root = json::parse(found->text);
    } catch (const json::parse_error&) {
        return notJson();
    } catch (const json::exception&) {
        // A number beyond a double: a JSON text holding an unusable value.
        return -1;
    }

    StagedState staged;
    if (root.is_null()) {
        root = json::object();
    }
    if (!root.is_object()) {
        return -1;
    }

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
            switch (SnapshotFromJson(*block, *Models()[character], snapshot)) {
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
    // The parameter rules run before the models come back: the amount rule takes a recommendation step, which
    // would move the restored recommendations, so that every load and save would drift them further.
    OnParamReset(kParamSourceRecall);
    bool anyModelRestored = false;
    for (int character = 0; character < kNumCharacters; ++character) {
        if (staged.models[character]) {
            std::lock_guard<std::mutex> lock(modelLock);
            Models()[character]->setState(*staged.models[character]);
            modelRestored[character] = true;
            anyModelRestored = true;
        }
    }
    if (anyModelRestored) {
        // The compressor follows the restored recommendations.
        RunModelWork(&VardekTolvanic::ApplyCompressionType, typeAndAmountNeedApplying);
    }
    if (editorOpen.load()) {
        SendAutoSetReadiness();
    }
    return found->end;
}
