#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;

// An MPEG audio file (an MP3), or the MP3 in a WAV, decoded by libmpg123 itself rather than through libsndfile,
// which would stop at the length the first header states (a file joined from several ends there), or in a WAV at
// its estimate from the first frame's bitrate, and drop the last samples of one that states none, and whose decoder
// prints its warnings. It is found wherever its first frame starts, read to its last whole frame, and prints
// nothing.
class Mp3Decoder {
public:
    // Whether a file starts as libsndfile recognises MPEG audio by: a frame header, behind any ID3v2 tags.
    static bool StartsLikeMpeg(int descriptor);
    // Decodes the bytes from start to end of the regular file open at descriptor (an end of -1: the file's end);
    // nothing, with why, where that cannot be done (no MPEG audio frame in them).
    static std::unique_ptr<Mp3Decoder> Open(int descriptor, off_t start, off_t end, std::string& why);

    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;
    ~Mp3Decoder();

    int Rate() const { return rate; }
    int Channels() const { return channels; }
    int Layer() const { return layer; }
    // The frames its length header states, the encoder's delay and padding left out; -1 where it has none.
    long long StatedFrames() const { return statedFrames; }
    // Up to nFrames frames, interleaved, into samples; 0 once it has ended or failed.
    int Read(double* samples, int nFrames);
    // Why reading stopped before the end; empty where it simply ended.
    const std::string& Failure() const { return failure; }

private:
    Mp3Decoder(int descriptor, off_t start, off_t end) : descriptor(descriptor), start(start), end(end) {}
    static ssize_t ReadBytes(void* decoder, void* into, size_t count);
    static off_t Seek(void* decoder, off_t offset, int whence);
    std::string DecoderReason() const;

    int descriptor;
    off_t start;  // where the decoder's view of the file begins and ends
    off_t end;
    int systemError = 0;  // errno of the first failed read or seek
    mpg123_handle_struct* handle = nullptr;
    int rate = 0;
    int channels = 0;
    int layer = 0;
    long long statedFrames = -1;
    bool ended = false;
    std::string failure;
    std::vector<float> decoded;
};
