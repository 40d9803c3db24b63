// Writes a short synthesised stereo programme (kick, snare-like noise bursts and a bass line with quiet and loud
// passages) as a 16-bit WAV file, for demonstrating the renderer where no recording is at hand.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vardek-demo-signal OUT.wav\n");
        return 2;
    }
    constexpr int kRate = 48000;
    constexpr double kSeconds = 12.0;
    constexpr double kPi = 3.14159265358979323846;
    const auto frames = static_cast<sf_count_t>(kRate * kSeconds);
    std::vector<double> samples(static_cast<size_t>(frames) * 2);
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (sf_count_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = std::fmod(t, 0.5);
        const double kick = 0.8 * std::exp(-beat * 30.0) * std::sin(2.0 * kPi * (50.0 + 80.0 * std::exp(-beat * 40.0)) * t);
        const double offbeat = std::fmod(t + 0.25, 0.5);
        const double snare = 0.5 * std::exp(-offbeat * 25.0) * noise(random);
        const double section = std::fmod(t, 6.0) < 3.0 ? 0.25 : 0.6;  // a quiet and a loud passage
        const double bass = section * std::sin(2.0 * kPi * 55.0 * t) * (0.6 + 0.4 * std::sin(2.0 * kPi * 0.5 * t));
        const double mix = 0.7 * (kick + snare + bass);
        samples[static_cast<size_t>(i) * 2] = mix;
        samples[static_cast<size_t>(i) * 2 + 1] = 0.95 * mix;
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "vardek-demo-signal: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const bool written = sf_writef_double(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written ? 0 : 1;
}
