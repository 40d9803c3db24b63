/*
 * Answers the renderer's questions about paths and files: whether a path is a device, pipe or
 * socket, whether two paths land in the same place, reading a whole capped file, and wording a
 * failure to create one. SameFile compares places from PlaceOf, which resolves links with
 * FollowLinks and then names an existing file by its device and inode, or a missing one by its
 * folder's device and inode plus its last name.
 */
#include "host/vardek-render/RenderFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/framework/AtomicFile.h"
#include "platform/framework/FileBytes.h"
#include "platform/framework/FxpFile.h"

namespace {

// Where reading or writing a path lands: the file, when it exists, else the name in its folder. Nullopt when that
// cannot be told; opening the path then fails, with the system's reason.
struct Place {
    dev_t device;
    ino_t inode;
    std::string name;  // empty for a file that exists
    bool operator==(const Place& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

std::optional<Place> PlaceOf(const std::string& path)
{
    std::string target;
    if (!FollowLinks(path, target)) {
        return std::nullopt;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        return Place{status.st_dev, status.st_ino, ""};
    }
    // A missing file is placed through its folder: "out/a.wav" gives the folder "out/" and the
    // name "a.wav", and a bare "a.wav" gives "." and "a.wav".
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    // errno still holds the failed stat of target here, because it is tested before the folder's
    // stat runs; any failure other than a missing file leaves the place unknown.
    if (errno != ENOENT || stat(folder.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Place{status.st_dev, status.st_ino, target.substr(slash + 1)};
}

}  // namespace

bool IsSpecialFile(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to a device counts as special; a path that cannot be examined
    // at all is not.
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool SameFile(const std::string& a, const std::string& b)
{
    const std::optional<Place> first = PlaceOf(a), second = PlaceOf(b);
    return first && second && *first == *second;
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

std::string CannotCreate(const std::string& path, const AtomicFile& file)
{
    // errno is read before any string is built, so it must still hold the failed creation's value
    // when this is called.
    const std::string reason = std::strerror(errno);
    if (file.FolderRefused()) {
        return "cannot write " + path + ": the folder " + file.Folder() + " cannot be written to: " + reason;
    }
    return "cannot write " + path + ": " + reason;
}
