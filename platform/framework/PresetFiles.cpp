/*
 * Saves and restores the plug-in's whole state as a program file. Saving puts the framework chunk
 * header and the plug-in's state chunk behind a program header and writes the result atomically.
 * Loading reads a size-capped file and lets ParseFxpProgram check it against this plug-in's unique
 * ID and parameter count. It then applies either the state chunk or one normalised value per
 * parameter, and makes the current preset follow what was loaded.
 */
#include "platform/framework/PresetFiles.h"

#include "platform/framework/AtomicFile.h"
#include "platform/framework/FileBytes.h"
#include "platform/framework/FxpFile.h"
#include "platform/framework/IPluginBase.h"

#include <cerrno>
#include <cstdio>

namespace {

std::uint32_t programVersion(const IPluginBase& plugin) {
    const auto version = static_cast<std::uint32_t>(plugin.GetConfig().vendorVersion);
    // Turns the packed vendor version (major above bit 16, minor in bits 8 to 15, patch in the low
    // byte) into decimal digits: 0x00010203 becomes 1*10000 + 2*100 + 3 = 10203.
    return (version >> 16) * 10000 + ((version >> 8) & 0xFF) * 100 + (version & 0xFF);
}

}  // namespace

bool SaveProgramAsFXP(IPluginBase& plugin, const std::string& path) {
    if (path.empty()) return false;
    std::vector<std::uint8_t> chunk;
    AppendFrameworkChunkHeader(chunk);
    IByteChunk state;
    plugin.WriteStateChunk(state);
    chunk.insert(chunk.end(), state.GetData(), state.GetData() + state.Size());
    const FxpProgramHeader header{static_cast<std::uint32_t>(plugin.GetUniqueID()), programVersion(plugin),
                                  static_cast<std::uint32_t>(plugin.NParams()),
                                  plugin.GetPresetName(plugin.GetCurrentPresetIdx())};
    const std::vector<std::uint8_t> file = BuildFxpChunkProgram(header, chunk);
    if (!WriteFileAtomically(path, file.data(), file.size())) {
        std::printf("Error %d \n", errno);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool LoadProgramFromFXP(IPluginBase& plugin, const std::string& path) {
    if (path.empty()) return false;
    const auto bytes = ReadFileCapped(path, kFxpMaxFileSize);
    return bytes && LoadProgramFromFXPBytes(plugin, *bytes);
}

bool LoadProgramFromFXPBytes(IPluginBase& plugin, const std::vector<std::uint8_t>& bytes, FxpRefusal* why) {
    const auto program = ParseFxpProgram(bytes.data(), bytes.size(), static_cast<std::uint32_t>(plugin.GetUniqueID()),
                                         static_cast<std::size_t>(plugin.NParams()), why);
    if (!program) return false;
    if (program->isChunk) {
        const IByteChunk state(program->state.data(), static_cast<int>(program->state.size()));
        // A negative result from the plug-in's reader is a refusal; StateRefused then replaces
        // whatever the parser left in why.
        if (plugin.ReadStateChunk(state, 0) < 0) {
            if (why) *why = FxpRefusal::StateRefused;
            return false;
        }
    } else {
        for (int i = 0; i < plugin.NParams(); ++i) {
            plugin.GetParam(i)->SetNormalized(program->normalisedValues[i]);
        }
        // The values set one by one are announced together as a single recall.
        plugin.OnParamReset(kParamSourceRecall);
    }
    // The current preset follows the file, and the restore from it shows every value in the editor.
    plugin.CaptureCurrentPreset();
    // A file with an empty name keeps the current preset's name.
    if (!program->name.empty()) plugin.RenameCurrentPreset(program->name);
    plugin.RestorePreset(plugin.GetCurrentPresetIdx());
    return true;
}
