#include "host/vardek-render/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// ID3v2 tags looked behind for the first frame: more than any writer puts one after another.
constexpr int kMostTags = 8;

bool LibraryReady()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

bool Mp3Decoder::StartsLikeMpeg(int descriptor)
{
    uint8_t head[10];
    off_t at = 0;
    ssize_t got = 0;
    for (int tag = 0; tag < kMostTags; ++tag) {
        got = pread(descriptor, head, sizeof head, at);
        if (got < static_cast<ssize_t>(sizeof head) || std::memcmp(head, "ID3", 3) != 0) {
            break;
        }
        // A 10-byte head, a size in 7-bit bytes, and a 10-byte footer where the flags say so.
        const off_t size = off_t{head[6] & 0x7F} << 21 | off_t{head[7] & 0x7F} << 14 | off_t{head[8] & 0x7F} << 7 |
                           off_t{head[9] & 0x7F};
        at += 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
    }
    // A frame's sync, then none of the reserved values for the MPEG version, layer, bitrate and rate.
    return got >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x18) != 0x08 &&
           (head[1] & 0x06) != 0 && (head[2] & 0xF0) != 0xF0 && (head[2] & 0x0C) != 0x0C;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::Open(int descriptor, off_t start, off_t end, std::string& why)
{
    if (!LibraryReady()) {
        why = "the MPEG decoder cannot start";
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    end = end < 0 ? status.st_size : std::min(end, status.st_size);
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder(descriptor, start, end));
    int error = MPG123_OK;
    decoder->handle = mpg123_new(nullptr, &error);
    if (!decoder->handle) {
        why = mpg123_plain_strerror(error);
        return nullptr;
    }
    mpg123_handle* handle = decoder->handle;
    // Quiet, as the renderer says what is wrong in its own words; gapless, as the encoder's delay and padding that a
    // length header states are not audio. While it opens, the file's end stays out of reach, so that the length it
    // finds is one a header states and never an estimate from the file's size; it may still look ahead, as it
    // would in any file, to tell a frame from bytes that only look like one.
    const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_param(handle, MPG123_FLAGS, flags, 0.0) != MPG123_OK ||
        mpg123_replace_reader_handle(handle, ReadBytes, Seek, nullptr) != MPG123_OK ||
        lseek(descriptor, start, SEEK_SET) != start || mpg123_open_handle(handle, decoder.get()) != MPG123_OK) {
        why = decoder->DecoderReason();
        return nullptr;
    }
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        why = decoder->systemError != 0 ? std::strerror(decoder->systemError) : "it holds no MPEG audio frame";
        return nullptr;
    }
    mpg123_frameinfo frame{};
    if (encoding != MPG123_ENC_FLOAT_32 || mpg123_info(handle, &frame) != MPG123_OK) {
        why = "the MPEG decoder gives no floating-point audio";
        return nullptr;
    }
    decoder->rate = static_cast<int>(rate);
    decoder->channels = channels;
    decoder->layer = frame.layer;
    decoder->statedFrames = std::max<long long>(mpg123_length(handle), -1);
    // Now that the length is known, so is the end: a frame cut short there is where the file ends.
    mpg123_set_filesize(handle, end - start);
    return decoder;
}

Mp3Decoder::~Mp3Decoder()
{
    mpg123_delete(handle);
}

int Mp3Decoder::Read(double* samples, int nFrames)
{
    decoded.resize(static_cast<size_t>(nFrames) * channels);
    size_t count = 0;
    while (count == 0 && !ended) {
        size_t bytes = 0;
        const int result = mpg123_read(handle, decoded.data(), decoded.size() * sizeof(float), &bytes);
        count = bytes / sizeof(float);
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0, encoding = 0;
            mpg123_getformat(handle, &newRate, &newChannels, &encoding);
            if (newRate != rate || newChannels != channels) {
                failure = "its sample rate or channel count changes partway";
                ended = true;
            }
        } else if (result == MPG123_DONE) {
            ended = true;
        } else if (result != MPG123_OK) {
            failure = DecoderReason();
            ended = true;
        }
    }
    std::copy_n(decoded.data(), count, samples);
    return static_cast<int>(count / static_cast<size_t>(channels));
}

ssize_t Mp3Decoder::ReadBytes(void* decoder, void* into, size_t count)
{
    auto& self = *static_cast<Mp3Decoder*>(decoder);
    const off_t at = lseek(self.descriptor, 0, SEEK_CUR);
    count = at < 0 ? 0 : std::min(count, static_cast<size_t>(std::max<off_t>(self.end - at, 0)));
    ssize_t got = 0;
    while (count > 0 && (got = read(self.descriptor, into, count)) < 0 && errno == EINTR) {
    }
    if (got < 0 && self.systemError == 0) {
        self.systemError = errno;
    }
    return got;
}

off_t Mp3Decoder::Seek(void* decoder, off_t offset, int whence)
{
    auto& self = *static_cast<Mp3Decoder*>(decoder);
    const off_t at = whence == SEEK_SET   ? lseek(self.descriptor, self.start + offset, SEEK_SET)
                     : whence == SEEK_END ? lseek(self.descriptor, self.end + offset, SEEK_SET)
                                          : lseek(self.descriptor, offset, whence);
    if (at < 0 && self.systemError == 0) {
        self.systemError = errno;
    }
    return at < 0 ? at : at - self.start;
}

std::string Mp3Decoder::DecoderReason() const
{
    const int code = mpg123_errcode(handle);
    if (systemError != 0 || code == MPG123_OUT_OF_MEM) {
        return std::strerror(systemError != 0 ? systemError : ENOMEM);
    }
    if (code == MPG123_RESYNC_FAIL || code == MPG123_OUT_OF_SYNC) {
        return "bytes between its frames are no MPEG audio";
    }
    return std::string("the MPEG decoder failed: ") + mpg123_plain_strerror(code);
}
