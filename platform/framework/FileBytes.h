#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The whole file, or nullopt when it cannot be opened, cannot be read or is larger than maxSize; then, where why is
// given, the reason in it ("No such file or directory").
std::optional<std::vector<std::uint8_t>> ReadFileCapped(const std::string& path, std::size_t maxSize,
                                                        std::string* why = nullptr);

// Every byte to the open file descriptor, however many calls that takes; false with errno set when the system
// refuses one ("No space left on device", "File too large").
bool WriteAllBytes(int descriptor, const void* data, std::size_t size);
