#include "host/vardek-render/SoundFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/framework/FileBytes.h"

// libsndfile writes through these calls rather than to the file itself, so that the system's reason for a failed
// write is kept: the library reports some as "No Error.", and an encoder may not report them at all.
struct SoundFile::Destination {
    int descriptor;
    int failure = 0;  // errno of the first failed call

    void Failed()
    {
        if (failure == 0) {
            failure = errno;
        }
    }

    static Destination& Of(void* user) { return *static_cast<Destination*>(user); }

    static sf_count_t Length(void* user)
    {
        struct stat status {};
        if (fstat(Of(user).descriptor, &status) != 0) {
            Of(user).Failed();
            return -1;
        }
        return status.st_size;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        const off_t position = lseek(Of(user).descriptor, offset, whence);
        if (position < 0) {
            Of(user).Failed();
        }
        return position;
    }
    static sf_count_t Read(void* data, sf_count_t count, void* user)
    {
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = read(Of(user).descriptor, static_cast<char*>(data) + done, count - done);
            if (got > 0) {
                done += got;
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                Of(user).Failed();
                break;
            }
        }
        return done;
    }
    static sf_count_t Write(const void* data, sf_count_t count, void* user)
    {
        if (!WriteAllBytes(Of(user).descriptor, data, static_cast<size_t>(count))) {
            Of(user).Failed();
            return 0;
        }
        return count;
    }
    static sf_count_t Tell(void* user) { return Seek(0, SEEK_CUR, user); }
};

namespace {

// Full scale for the integer encodings and for the lossy codecs, whose encoders take nothing beyond it; the
// largest float for 32-bit float, and every finite value for double.
double LargestWritable(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
        return std::numeric_limits<float>::max();
    case SF_FORMAT_DOUBLE:
        return std::numeric_limits<double>::max();
    default:
        return 1.0;
    }
}

}  // namespace

SoundFile SoundFile::OpenForReading(const std::string& path)
{
    SoundFile sound;
    sound.file = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (!sound.file) {
        sound.error = sf_strerror(nullptr);
    }
    return sound;
}

SoundFile SoundFile::OpenForWriting(int descriptor, const SF_INFO& like)
{
    static SF_VIRTUAL_IO calls = {Destination::Length, Destination::Seek, Destination::Read, Destination::Write,
                                  Destination::Tell};
    SoundFile sound;
    sound.info = like;
    sound.info.frames = 0;
    sound.destination = std::make_unique<Destination>(Destination{descriptor});
    sound.file = sf_open_virtual(&calls, SFM_WRITE, &sound.info, sound.destination.get());
    if (sound.file && sound.destination->failure != 0) {
        sf_close(sound.file);
        sound.file = nullptr;
    }
    if (!sound.file) {
        sound.error = sound.WriteFailure(sf_strerror(nullptr));
        return sound;
    }
    sound.largest = LargestWritable(like.format);
    // Overs are clipped before they get here; in the library's clipping mode negative full scale also reaches the
    // lowest integer (-32768 in 16 bits rather than -32767).
    sf_command(sound.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return sound;
}

SoundFile::SoundFile(SoundFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)), info(other.info), destination(std::move(other.destination)),
      largest(other.largest), counts(other.counts), error(std::move(other.error)),
      interleaved(std::move(other.interleaved))
{
}

SoundFile::~SoundFile()
{
    Close();
}

double SoundFile::Passable(double sample)
{
    if (!std::isfinite(sample)) {
        ++counts.nonFinite;
        return 0.0;
    }
    if (std::fabs(sample) > largest) {
        ++counts.clipped;
        return std::copysign(largest, sample);
    }
    return sample;
}

int SoundFile::SystemError() const
{
    return destination ? destination->failure : 0;
}

std::string SoundFile::WriteFailure(const char* libraryReason) const
{
    return SystemError() != 0 ? std::strerror(SystemError()) : libraryReason;
}

int SoundFile::Read(std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    const auto got = static_cast<int>(sf_readf_double(file, interleaved.data(), nFrames));
    const double* frame = interleaved.data();
    for (int i = 0; i < got; ++i, frame += nChannels) {
        for (int c = 0; c < nChannels; ++c) {
            channels[c][i] = Passable(frame[c]);
        }
    }
    return got;
}

bool SoundFile::Write(const std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    double* frame = interleaved.data();
    for (int i = 0; i < nFrames; ++i, frame += nChannels) {
        for (int c = 0; c < nChannels; ++c) {
            frame[c] = Passable(channels[c][i]);
        }
    }
    if (sf_writef_double(file, interleaved.data(), nFrames) != nFrames || destination->failure != 0) {
        error = WriteFailure(sf_strerror(file));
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
    if (result != 0 || SystemError() != 0) {
        error = WriteFailure(sf_error_number(result));
        return false;
    }
    return true;
}
