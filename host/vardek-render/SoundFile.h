#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

// A sound file opened through libsndfile, read or written in blocks of de-interleaved doubles.
class SoundFile {
public:
    // Reading. Check IsOpen(); Error() says why not.
    static SoundFile OpenForReading(const std::string& path);
    // Writing in the format, rate and channel count of like, with clipping rather than wrap-around.
    static SoundFile OpenForWriting(const std::string& path, const SF_INFO& like);

    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&&) = delete;
    ~SoundFile();

    bool IsOpen() const { return file != nullptr; }
    const std::string& Error() const { return error; }
    const SF_INFO& Info() const { return info; }

    // Up to nFrames frames into channels[c][0..]; returns the frames read.
    int Read(std::vector<std::vector<double>>& channels, int nFrames);
    bool Write(const std::vector<std::vector<double>>& channels, int nFrames);
    bool Close();

private:
    SoundFile() = default;

    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::string error;
    std::vector<double> interleaved;
};
