#pragma once

#include <optional>
#include <string_view>
#include <vector>

// One channel configuration offered to the host: the channel count of each input bus and each output bus.
struct ChannelIOConfig {
    std::vector<int> inputBuses;
    std::vector<int> outputBuses;
};

// Parses the build's channel I/O text: configurations separated by spaces, each "inputs-outputs", each side bus
// channel counts joined by '.', so "1-1 2-2" is mono and stereo and "2.2-2" a stereo input with a stereo side
// input. Nothing for a malformed text (empty, a missing side, a count that is not a number up to
// kMaxChannelsPerBus).
std::optional<std::vector<ChannelIOConfig>> ParseChannelIO(std::string_view text);

constexpr int kMaxChannelsPerBus = 64;
