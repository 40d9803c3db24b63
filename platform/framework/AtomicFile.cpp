#include "platform/framework/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// In the file's own folder, so that the rename is atomic, and short whatever the file's name, so that every name
// the folder can hold can be written. Unique among the process's threads by the counter and among processes by the
// id; O_EXCL settles the rest.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    return folder + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(path);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    int error = 0;
    if (!writeAll(fd, static_cast<const char*>(data), size) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (error == 0) error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}
