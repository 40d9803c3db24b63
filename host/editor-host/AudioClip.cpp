/*
 * Builds the audio the host plays. SynthesiseClip checks the request's numbers through numberIn,
 * picks a per-sample function for the named signal and fills one vector per channel, frame by
 * frame. ReadClipFile loads a sound file through libsndfile and splits its interleaved frames into
 * channels.
 */
#include "host/editor-host/AudioClip.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Uniform in [-1, 1), the same sequence on every machine.
class Noise {
public:
    // The seed goes through one multiply-add before the first step. All arithmetic here is
    // unsigned 64-bit and wraps, so the sequence is the same on every machine.
    explicit Noise(std::uint64_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits of the state, divided by 2^53 and doubled, lie in [0, 2); subtracting
        // one gives [-1, 1).
        return static_cast<double>(state_ >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state_;
};

double numberIn(const nlohmann::json& request, const char* key, double fallback, double low, double high)
{
    const double value = request.contains(key) ? request.at(key).get<double>() : fallback;
    // Written as a negation so that NaN, which fails every comparison, is rejected too. A missing
    // key's fallback goes through the same check.
    if (!(value >= low && value <= high)) {
        throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
    }
    return value;
}

}  // namespace

AudioClip SynthesiseClip(const nlohmann::json& request)
{
    const std::string signal = request.value("signal", std::string("sine"));
    const double rate = numberIn(request, "sampleRate", 48000.0, 8000.0, 384000.0);
    const double seconds = numberIn(request, "seconds", 1.0, 0.0, 600.0);
    // The value is truncated, so 1.5 passes the range check and gives one channel.
    const int channels = static_cast<int>(numberIn(request, "channels", 2.0, 1.0, 2.0));
    const double amplitude = numberIn(request, "amplitude", 0.5, 0.0, 1.0);
    // The limit depends on the rate read above: at 48000 Hz the sine may go up to 24000 Hz.
    const double frequency = numberIn(request, "frequency", 440.0, 1.0, rate / 2);

    std::function<double(int, std::int64_t)> sample;
    if (signal == "sine") {
        sample = [=](int channel, std::int64_t frame) {
            return amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(frame) / rate + 0.3 * channel);
        };
    } else if (signal == "noise") {
        // Held through shared_ptr so that copies of the std::function share one generator. Values
        // are drawn in the fill loop's order, so stereo channels take alternating values.
        auto noise = std::make_shared<Noise>(7);
        sample = [=](int, std::int64_t) { return amplitude * noise->next(); };
    } else if (signal == "drums") {
        // Decaying noise hits, four a second, over a quiet bed: material with a clear dynamic range.
        auto noise = std::make_shared<Noise>(11);
        sample = [=](int, std::int64_t frame) {
            // Seconds since the last quarter-second boundary. The envelope falls to about 0.37 at
            // 0.03 s after a hit, and every call draws two noise values.
            const double sinceHit = std::fmod(static_cast<double>(frame) / rate, 0.25);
            return amplitude * (std::exp(-sinceHit / 0.03) * noise->next() + 0.002 * noise->next());
        };
    } else if (signal == "silence") {
        sample = [](int, std::int64_t) { return 0.0; };
    } else {
        throw std::invalid_argument("unknown signal \"" + signal + "\"");
    }

    AudioClip clip;
    clip.sampleRate = rate;
    // 1 s at 48000 Hz gives 48000 frames; zero seconds gives channels with no samples.
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    clip.channels.assign(channels, std::vector<double>(static_cast<std::size_t>(frames)));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (int c = 0; c < channels; ++c) clip.channels[c][static_cast<std::size_t>(frame)] = sample(c, frame);
    }
    return clip;
}

AudioClip ReadClipFile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error("cannot read \"" + path + "\": " + sf_strerror(nullptr));
    if (info.channels != 1 && info.channels != 2) {
        sf_close(file);
        throw std::runtime_error("\"" + path + "\" has " + std::to_string(info.channels) + " channels; 1 or 2 are offered");
    }
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    // The clip is sized by the frames actually read, which may be fewer than the header's count.
    const sf_count_t read = sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);

    AudioClip clip;
    clip.sampleRate = info.samplerate;
    clip.channels.assign(info.channels, std::vector<double>(static_cast<std::size_t>(read)));
    for (sf_count_t frame = 0; frame < read; ++frame) {
        for (int c = 0; c < info.channels; ++c) {
            clip.channels[c][static_cast<std::size_t>(frame)] = interleaved[static_cast<std::size_t>(frame) * info.channels + c];
        }
    }
    return clip;
}
