/*
 * Reads a whole file in 64 KiB chunks up to a byte cap, giving the reason on failure, and writes a
 * buffer to a descriptor in a loop until every byte is written.
 */
#include "platform/framework/FileBytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

std::optional<std::vector<std::uint8_t>> ReadFileCapped(const std::string& path, std::size_t maxSize,
                                                        std::string* why) {
    const auto fail = [why](std::string reason) -> std::optional<std::vector<std::uint8_t>> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // The unique_ptr closes the file on every return, the early failures included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail(std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        // Checked before appending, so a file of exactly maxSize bytes is accepted and one byte
        // more fails without reading on.
        if (bytes.size() + got > maxSize) return fail("larger than " + std::to_string(maxSize) + " bytes");
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // A zero from fread means end of file or an error; ferror tells them apart.
    if (std::ferror(file.get())) return fail(std::strerror(errno));
    return bytes;
}

bool WriteAllBytes(int descriptor, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked; the loop moves past what it took and sends the
        // rest.
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            // A write interrupted by a signal is retried; any other error returns false with errno
            // left by write.
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
