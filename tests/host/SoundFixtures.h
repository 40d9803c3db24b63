#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Writes interleaved samples at path as libsndfile writes a file of that format, rate and channel count.
inline void WriteSound(const std::string& path, const std::vector<double>& interleaved, int channels, int rate,
                       int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
    sf_close(file);
}
