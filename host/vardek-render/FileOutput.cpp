/*
 * Keeps a failed write from replacing an existing file. FileOutput names a temporary beside the
 * target. Create and WriteAndCommit write there, and Commit renames it into place. The destructor
 * removes the temporary unless Commit succeeded. Also provides path comparison and a capped
 * whole-file read.
 */
#include "host/vardek-render/FileOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/framework/FileBytes.h"
#include "platform/framework/FxpFile.h"

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // fs::equivalent works only on existing files. Otherwise the weakly canonical forms are
    // compared, so "out/../a.wav" matches "a.wav".
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec);
    }
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

FileOutput::FileOutput(std::string target)
    : path(std::move(target)), temporary(path + ".partial-" + std::to_string(getpid()))
{
}

FileOutput::~FileOutput()
{
    if (!committed) {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
}

bool FileOutput::Fail(std::string& error) const
{
    // Must run right after the failing call, before anything else changes errno.
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

bool FileOutput::Create(std::string& error)
{
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        return Fail(error);
    }
    // Left empty; WriteAndCommit reopens it with "wb", which truncates it.
    std::fclose(file);
    return true;
}

bool FileOutput::WriteAndCommit(const std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        return Fail(error);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked as well, because buffered bytes can fail to reach the disk only when the
    // file is closed.
    if (std::fclose(file) != 0 || !written) {
        return Fail(error);
    }
    return Commit(error);
}

bool FileOutput::Commit(std::string& error)
{
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    // Set only after the rename succeeds, so a failed commit still lets the destructor remove the
    // temporary.
    committed = true;
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string why;
    // Files larger than the largest preset size the plug-in reads are refused. why carries the
    // reason into error.
    auto read = ReadFileCapped(path, kFxpMaxFileSize, &why);
    if (!read) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    bytes = std::move(*read);
    return true;
}
