#include "host/vardek-render/RenderFiles.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/framework/FileBytes.h"
#include "platform/framework/FxpFile.h"

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec);
    }
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string why;
    auto read = ReadFileCapped(path, kFxpMaxFileSize, &why);
    if (!read) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    bytes = std::move(*read);
    return true;
}
