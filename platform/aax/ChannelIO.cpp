/*
 * Splits the text at whitespace into configurations, splits each at its first dash, and reads each
 * side's dot-joined bus counts with parseBuses; one bad configuration rejects the whole text.
 */
#include "platform/aax/ChannelIO.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::vector<int>> parseBuses(std::string_view side) {
    std::vector<int> buses;
    while (true) {
        const auto dot = side.find('.');
        const std::string_view bus = side.substr(0, dot);
        // A leading, trailing or doubled dot makes an empty bus and fails, so "-2" and "2..2-2"
        // are rejected.
        if (bus.empty()) return std::nullopt;
        int channels = 0;
        for (char c : bus) {
            if (c < '0' || c > '9') return std::nullopt;
            channels = channels * 10 + (c - '0');
            // Checked after each digit, so a long run of digits fails before int can overflow;
            // "064" reads as 64, "065" fails.
            if (channels > kMaxChannelsPerBus) return std::nullopt;
        }
        buses.push_back(channels);
        if (dot == std::string_view::npos) return buses;
        side.remove_prefix(dot + 1);
    }
}

}  // namespace

std::optional<std::vector<ChannelIOConfig>> ParseChannelIO(std::string_view text) {
    std::vector<ChannelIOConfig> configs;
    std::size_t position = 0;
    while (position < text.size()) {
        if (isSpace(text[position])) {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < text.size() && !isSpace(text[end])) ++end;
        const std::string_view config = text.substr(position, end - position);
        position = end;

        // Only the first dash splits: in "1-2-3" the output side "2-3" holds a non-digit and
        // fails.
        const auto dash = config.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        auto inputs = parseBuses(config.substr(0, dash));
        auto outputs = parseBuses(config.substr(dash + 1));
        if (!inputs || !outputs) return std::nullopt;
        configs.push_back({std::move(*inputs), std::move(*outputs)});
    }
    // An empty or whitespace-only text gives nothing rather than an empty list.
    if (configs.empty()) return std::nullopt;
    return configs;
}
