#include "host/vardek-render/SoundFile.h"

#include <utility>

SoundFile SoundFile::OpenForReading(const std::string& path)
{
    SoundFile sound;
    sound.file = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (!sound.file) {
        sound.error = sf_strerror(nullptr);
    }
    return sound;
}

SoundFile SoundFile::OpenForWriting(const std::string& path, const SF_INFO& like)
{
    SoundFile sound;
    sound.info = like;
    sound.info.frames = 0;
    sound.file = sf_open(path.c_str(), SFM_WRITE, &sound.info);
    if (!sound.file) {
        sound.error = sf_strerror(nullptr);
        return sound;
    }
    sf_command(sound.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return sound;
}

SoundFile::SoundFile(SoundFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)), info(other.info), error(std::move(other.error)),
      interleaved(std::move(other.interleaved))
{
}

SoundFile::~SoundFile()
{
    Close();
}

int SoundFile::Read(std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    const auto got = static_cast<int>(sf_readf_double(file, interleaved.data(), nFrames));
    for (int c = 0; c < nChannels; ++c) {
        for (int i = 0; i < got; ++i) {
            channels[c][i] = interleaved[static_cast<size_t>(i) * nChannels + c];
        }
    }
    return got;
}

bool SoundFile::Write(const std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    for (int c = 0; c < nChannels; ++c) {
        for (int i = 0; i < nFrames; ++i) {
            interleaved[static_cast<size_t>(i) * nChannels + c] = channels[c][i];
        }
    }
    if (sf_writef_double(file, interleaved.data(), nFrames) != nFrames) {
        error = sf_strerror(file);
        return false;
    }
    return true;
}

bool SoundFile::Close()
{
    if (!file) {
        return true;
    }
    const int result = sf_close(file);
    file = nullptr;
    return result == 0;
}
