#include "platform/framework/FileBytes.h"

#include <fstream>

std::optional<std::vector<std::uint8_t>> ReadFileCapped(const std::string& path, std::size_t maxSize) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (file) {
        file.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(file.gcount());
        if (bytes.size() + got > maxSize) return std::nullopt;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (file.bad()) return std::nullopt;
    return bytes;
}
