#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Audio the host plays through the plug-in, one vector per channel.
struct AudioClip {
    double sampleRate = 48000.0;
    std::vector<std::vector<double>> channels;
};

// A synthesised clip from a request: "signal" ("sine", "noise", "drums" or "silence"), "seconds", "sampleRate",
// "channels" (1 or 2), "amplitude" and, for the sine, "frequency". The same request always gives the same samples.
// Throws std::invalid_argument for an unknown signal or values out of range.
AudioClip SynthesiseClip(const nlohmann::json& request);

// A sound file's samples. Throws std::runtime_error when it cannot be read or has other than 1 or 2 channels.
AudioClip ReadClipFile(const std::string& path);
