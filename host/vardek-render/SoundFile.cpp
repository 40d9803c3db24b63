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
    // An over would otherwise wrap round to the opposite full scale; the check costs about 1% of a render.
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
    if (nChannels == 1) {
        return static_cast<int>(sf_readf_double(file, channels[0].data(), nFrames));
    }
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    const auto got = static_cast<int>(sf_readf_double(file, interleaved.data(), nFrames));
    const double* frame = interleaved.data();
    for (int i = 0; i < got; ++i, frame += nChannels) {
        for (int c = 0; c < nChannels; ++c) {
            channels[c][i] = frame[c];
        }
    }
    return got;
}

bool SoundFile::Write(const std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    const double* samples = channels[0].data();
    if (nChannels > 1) {
        interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
        double* frame = interleaved.data();
        for (int i = 0; i < nFrames; ++i, frame += nChannels) {
            for (int c = 0; c < nChannels; ++c) {
                frame[c] = channels[c][i];
            }
        }
        samples = interleaved.data();
    }
    if (sf_writef_double(file, samples, nFrames) != nFrames) {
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
