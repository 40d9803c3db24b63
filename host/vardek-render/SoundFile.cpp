#include "host/vardek-render/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "host/vardek-render/HeaderLength.h"
#include "platform/framework/FileBytes.h"

// libsndfile writes through these calls rather than to the file itself, so that the system's reason for a failed
// write is kept: the library reports some as "No Error.", and an encoder may not report them at all. An MP3 is read
// through them with its end out of reach, so that the library's decoder cannot estimate its length from its size.
struct SoundFile::Descriptor {
    int descriptor;
    bool endHidden = false;
    int failure = 0;  // errno of the first failed call

    void Failed()
    {
        if (failure == 0) {
            failure = errno;
        }
    }

    static Descriptor& Of(void* user) { return *static_cast<Descriptor*>(user); }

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
        if (whence == SEEK_END && Of(user).endHidden) {
            return -1;
        }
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

    static SF_VIRTUAL_IO calls;
};

SF_VIRTUAL_IO SoundFile::Descriptor::calls = {Length, Seek, Read, Write, Tell};

namespace {

// libsndfile prints an error number it does not know (a codec's -1) on standard output instead of naming it.
std::string LibraryReason(int number)
{
    return number >= 0 ? sf_error_number(number) : "the library gives no reason";
}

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
    sound.owned = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (sound.owned < 0) {
        sound.error = std::strerror(errno);
        return sound;
    }
    struct stat status {};
    if (fstat(sound.owned, &status) == 0 && S_ISDIR(status.st_mode)) {
        sound.error = std::strerror(EISDIR);
        return sound;
    }
    sound.file = sf_open_fd(sound.owned, SFM_READ, &sound.info, SF_FALSE);
    if (!sound.file) {
        sound.error = LibraryError(nullptr);
        return sound;
    }
    // A pipe's length is what arrives.
    if (!S_ISREG(status.st_mode)) {
        return sound;
    }
    if ((sound.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {  // opened again with its end out of reach
        sf_close(sound.file);
        sound.info = SF_INFO{};
        sound.calls = std::make_unique<Descriptor>(Descriptor{sound.owned, true});
        lseek(sound.owned, 0, SEEK_SET);
        sound.file = sf_open_virtual(&Descriptor::calls, SFM_READ, &sound.info, sound.calls.get());
        if (!sound.file) {
            sound.error = LibraryError(nullptr);
            return sound;
        }
    }
    const sf_count_t counted = sound.info.frames == SF_COUNT_MAX ? -1 : sound.info.frames;  // the library's unknown
    sound.declaredFrames = HeaderFrames(sound.owned, sound.info).value_or(counted);
    return sound;
}

SoundFile SoundFile::OpenForWriting(int descriptor, const SF_INFO& like)
{
    SoundFile sound;
    sound.info = like;
    sound.info.frames = 0;
    sound.calls = std::make_unique<Descriptor>(Descriptor{descriptor});
    sound.file = sf_open_virtual(&Descriptor::calls, SFM_WRITE, &sound.info, sound.calls.get());
    if (sound.file && sound.calls->failure != 0) {
        sf_close(sound.file);
        sound.file = nullptr;
    }
    if (!sound.file) {
        sound.error = sound.WriteFailure(LibraryError(nullptr));
        return sound;
    }
    sound.largest = LargestWritable(like.format);
    // Overs are clipped before they get here; in the library's clipping mode negative full scale also reaches the
    // lowest integer (-32768 in 16 bits rather than -32767).
    sf_command(sound.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return sound;
}

SoundFile::SoundFile(SoundFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)), info(other.info), calls(std::move(other.calls)),
      owned(std::exchange(other.owned, -1)), declaredFrames(other.declaredFrames), largest(other.largest),
      peak(other.peak), counts(other.counts), error(std::move(other.error)), interleaved(std::move(other.interleaved))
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
    double magnitude = std::fabs(sample);
    if (magnitude > largest) {
        ++counts.clipped;
        magnitude = largest;
        sample = std::copysign(largest, sample);
    }
    peak = std::max(peak, magnitude);
    return sample;
}

int SoundFile::SystemError() const
{
    return calls ? calls->failure : 0;
}

std::string SoundFile::ReadFailure() const
{
    if (SystemError() != 0) {
        return std::strerror(SystemError());
    }
    if (sf_error(file) == SF_ERR_NO_ERROR) {
        return {};
    }
    // The library's decoders prefix their reasons.
    std::string reason = LibraryError(file);
    const std::string prefix = "Error : ";
    return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

std::string SoundFile::WriteFailure(const std::string& libraryReason) const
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
    if (sf_writef_double(file, interleaved.data(), nFrames) != nFrames || calls->failure != 0) {
        error = WriteFailure(LibraryError(file));
        return false;
    }
    return true;
}

bool SoundFile::Close()
{
    const bool wasOpen = file != nullptr;
    const int result = wasOpen ? sf_close(file) : 0;
    file = nullptr;
    if (owned >= 0) {
        close(std::exchange(owned, -1));
    }
    if (!wasOpen) {
        return true;
    }
    if (result != 0 || SystemError() != 0) {
        error = WriteFailure(LibraryReason(result));
        return false;
    }
    return true;
}

std::string LibraryError(SNDFILE* file)
{
    const int number = sf_error(file);
    return number >= 0 ? sf_strerror(file) : LibraryReason(number);
}
