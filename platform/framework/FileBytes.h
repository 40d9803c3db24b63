#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The whole file, or nullopt when it cannot be opened, cannot be read or is larger than maxSize.
std::optional<std::vector<std::uint8_t>> ReadFileCapped(const std::string& path, std::size_t maxSize);
