#include "host/vardek-render/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "host/vardek-render/HeaderLength.h"
#include "host/vardek-render/Mp3Decoder.h"
#include "host/vardek-render/OggChain.h"
#include "host/vardek-render/Wave64Encoding.h"
#include "platform/framework/FileBytes.h"

// libsndfile writes through these calls rather than to the file itself, so that the system's reason for a failed
// write is kept: the library reports some as "No Error.", and an encoder may not report them at all. It reads
// through them a file whose header it would misread, to be shown the header put right.
struct SoundFile::Descriptor {
    explicit Descriptor(int descriptor) : descriptor(descriptor) {}

    int descriptor;
    int failure = 0;  // errno of the first failed call
    // Of the first failed read. A failed seek is no fault in a file read: the library seeks by the sizes in a
    // header, which a streaming writer leaves beyond any file.
    int readFailure = 0;
    // Read in place of the file's own bytes from correctedAt on.
    off_t correctedAt = 0;
    std::string correction;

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
        const off_t position = lseek(Of(user).descriptor, offset, whence);
        if (position < 0) {
            Of(user).Failed();
        }
        return position;
    }
    static sf_count_t Read(void* data, sf_count_t count, void* user)
    {
        const off_t start = lseek(Of(user).descriptor, 0, SEEK_CUR);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = read(Of(user).descriptor, static_cast<char*>(data) + done, count - done);
            if (got > 0) {
                done += got;
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                if (Of(user).readFailure == 0) {
                    Of(user).readFailure = errno;
                }
                Of(user).Failed();
                break;
            }
        }
        const std::string& correction = Of(user).correction;
        for (size_t i = 0; i < correction.size(); ++i) {
            const off_t at = Of(user).correctedAt + static_cast<off_t>(i);
            if (at >= start && at < start + done) {
                static_cast<char*>(data)[at - start] = correction[i];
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

// The headerless formats libsndfile takes by a file's extension when its bytes name no format, which it cannot do
// for a file opened by descriptor: mono, at the rate each is made for.
struct NamedFormat {
    const char* extension;
    int format;
    int rate;
};
constexpr NamedFormat kHeaderlessFormats[] = {
    {"au", SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000},        {"snd", SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000},
    {"gsm", SF_FORMAT_RAW | SF_FORMAT_GSM610, 8000},     {"vox", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 8000},
    {"vox8", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 8000}, {"vox6", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 6000},
};

const NamedFormat* HeaderlessFormat(const std::string& extension)
{
    for (const NamedFormat& named : kHeaderlessFormats) {
        if (extension == named.extension) {
            return &named;
        }
    }
    return nullptr;
}

bool IsMpeg(int format)
{
    const int encoding = format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_MPEG_LAYER_I || encoding == SF_FORMAT_MPEG_LAYER_II ||
           encoding == SF_FORMAT_MPEG_LAYER_III;
}

std::string LowerCaseExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

SoundFile::SoundFile() = default;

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
    // A pipe cannot be read twice: libsndfile takes it as it comes, and its length is what arrives.
    if (!S_ISREG(status.st_mode)) {
        sound.OpenWithLibrary();
        sound.RefuseMisreadWave64();
        return sound;
    }
    if (Mp3Decoder::StartsLikeMpeg(sound.owned)) {
        sound.DecodeMp3();
    } else if (const auto wave64 = ExtensibleWave64(sound.owned)) {
        sound.OpenExtensibleWave64(*wave64);
    } else if (!sound.OpenWithLibrary() && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
        sound.OpenByExtension(path);
    }
    if (sound.file) {
        sound.CheckContainer();
    }
    return sound;
}

bool SoundFile::OpenWithLibrary()
{
    // libsndfile closes the descriptor of an open that fails, whatever it is told, so it gets one of its own.
    const int descriptor = fcntl(owned, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    file = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    error = file ? "" : LibraryError(nullptr);
    return file != nullptr;
}

void SoundFile::OpenExtensibleWave64(const Wave64Encoding& encoding)
{
    if (encoding.tag == 0) {
        error = encoding.refusal;
        return;
    }
    calls = std::make_unique<Descriptor>(owned);
    calls->correctedAt = static_cast<off_t>(encoding.tagAt);
    calls->correction = {static_cast<char>(encoding.tag & 0xFF), static_cast<char>(encoding.tag >> 8)};
    lseek(owned, 0, SEEK_SET);
    file = sf_open_virtual(&Descriptor::calls, SFM_READ, &info, calls.get());
    error = file ? "" : LibraryError(nullptr);
}

void SoundFile::RefuseMisreadWave64()
{
    if (const std::string subFormat = PipedWave64SubFormat(file); !subFormat.empty()) {
        if (file) {
            sf_close(std::exchange(file, nullptr));
        }
        error = "its Wave64 header names its encoding by a sub-format (" + subFormat +
                "), which is read only from a file, not from a pipe";
    }
}

void SoundFile::OpenByExtension(const std::string& path)
{
    const std::string extension = LowerCaseExtension(path);
    if (extension == "mp3") {
        DecodeMp3();
    } else if (const NamedFormat* named = HeaderlessFormat(extension)) {
        info = SF_INFO{};
        info.format = named->format;
        info.samplerate = named->rate;
        info.channels = 1;
        lseek(owned, 0, SEEK_SET);
        OpenWithLibrary();
    }
}

void SoundFile::CheckContainer()
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container == SF_FORMAT_MPEG) {  // what libsndfile took for MPEG audio that did not start like it
        sf_close(std::exchange(file, nullptr));
        DecodeMp3();
        return;
    }
    // In a WAV the library reads MPEG audio only as far as it estimates its length from the first frame's bitrate.
    if (IsMpeg(info.format)) {
        if (const auto audio = WaveAudioSpan(owned, info)) {
            sf_close(std::exchange(file, nullptr));
            DecodeMp3(static_cast<off_t>(audio->start), static_cast<off_t>(audio->start + audio->bytes));
            return;
        }
    }
    if (container == SF_FORMAT_OGG && IsChainedOgg(owned)) {
        sf_close(std::exchange(file, nullptr));
        error = "it holds several Ogg streams one after another (files joined end to end), of which only the first "
                "can be read";
        return;
    }
    if (const auto stated = HeaderLength(owned, info)) {
        declaredFrames = stated->frames;
        framesHeld = stated->framesHeld;
    } else if (info.frames != SF_COUNT_MAX) {  // the library's "unknown"
        declaredFrames = info.frames;
    }
}

void SoundFile::DecodeMp3(off_t start, off_t end)
{
    mp3 = Mp3Decoder::Open(owned, start, end, error);
    if (!mp3) {
        return;
    }
    static const int kLayers[] = {SF_FORMAT_MPEG_LAYER_I, SF_FORMAT_MPEG_LAYER_II, SF_FORMAT_MPEG_LAYER_III};
    info = SF_INFO{};
    info.samplerate = mp3->Rate();
    info.channels = mp3->Channels();
    info.format = SF_FORMAT_MPEG | kLayers[std::clamp(mp3->Layer(), 1, 3) - 1];
    declaredFrames = mp3->StatedFrames();
    info.frames = std::max(declaredFrames, 0LL);
}

SoundFile SoundFile::OpenForWriting(int descriptor, const SF_INFO& like)
{
    SoundFile sound;
    sound.info = like;
    sound.info.frames = 0;
    sound.calls = std::make_unique<Descriptor>(descriptor);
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
      mp3(std::move(other.mp3)), owned(std::exchange(other.owned, -1)), declaredFrames(other.declaredFrames),
      framesHeld(other.framesHeld), framesRead(other.framesRead), largest(other.largest), peak(other.peak),
      counts(other.counts), error(std::move(other.error)), interleaved(std::move(other.interleaved))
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
    if (mp3) {
        return mp3->Failure();
    }
    if (calls && calls->readFailure != 0) {
        return std::strerror(calls->readFailure);
    }
    return sf_error(file) == SF_ERR_NO_ERROR ? std::string() : LibraryError(file);
}

std::string SoundFile::WriteFailure(const std::string& libraryReason) const
{
    return SystemError() != 0 ? std::strerror(SystemError()) : libraryReason;
}

int SoundFile::Read(std::vector<std::vector<double>>& channels, int nFrames)
{
    const int nChannels = info.channels;
    nFrames = static_cast<int>(std::min<long long>(nFrames, framesHeld - framesRead));
    if (nFrames <= 0) {
        return 0;
    }
    interleaved.resize(static_cast<size_t>(nFrames) * nChannels);
    const int got = mp3 ? mp3->Read(interleaved.data(), nFrames)
                        : static_cast<int>(sf_readf_double(file, interleaved.data(), nFrames));
    framesRead += got;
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
    mp3.reset();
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
    if (number < 0) {
        return LibraryReason(number);
    }
    std::string reason = sf_strerror(file);
    for (const char* prefix : {"Error : ", "System error : "}) {
        if (reason.rfind(prefix, 0) == 0) {
            reason.erase(0, std::strlen(prefix));
        }
    }
    return reason;
}
