#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

class Mp3Decoder;
struct Wave64Encoding;

// A sound file opened through libsndfile (an MP3 read through libmpg123), read or written in blocks of
// de-interleaved doubles. No value passes that the other side cannot take: a sample that is not finite is read and
// written as silence, and one beyond what the written encoding holds is clipped there. Counts() says how many samples
// were changed, Peak() the largest that passed.
class SoundFile {
public:
    struct SampleCounts {
        long long nonFinite = 0;
        long long clipped = 0;
    };

    // Reading. Check IsOpen(); Error() says why not. A file whose bytes name no format is taken by its name's
    // extension, as libsndfile does when it has the name: an MP3, or raw GSM 6.10, VOX ADPCM or mu-law.
    static SoundFile OpenForReading(const std::string& path);
    // The frames the input says it holds, by its header or its stream, read where the library would put the file's
    // size in its place (a file cut short); -1 where it says nothing, as a pipe or a stream written live may not.
    // Reading stops at the last whole block a cut file holds, where the library would make up the rest of the block.
    long long DeclaredFrames() const { return declaredFrames; }
    // Once Read has returned 0: why reading ended, in the decoder's or the system's words; empty where the input
    // simply ended.
    std::string ReadFailure() const;
    // Writing to an open file, which stays open, in the format, rate and channel count of like. A failed write's
    // Error() is the system's reason ("No space left on device") where it gave one, whatever the library reports.
    static SoundFile OpenForWriting(int descriptor, const SF_INFO& like);

    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&&) = delete;
    ~SoundFile();

    bool IsOpen() const { return file != nullptr || mp3 != nullptr; }
    const std::string& Error() const { return error; }
    const SF_INFO& Info() const { return info; }
    const SampleCounts& Counts() const { return counts; }
    // The largest magnitude read, or written after clipping.
    double Peak() const { return peak; }
    // The errno of the first system call that failed while writing; 0 for none.
    int SystemError() const;

    // Up to nFrames frames into channels[c][0..]; returns the frames read.
    int Read(std::vector<std::vector<double>>& channels, int nFrames);
    bool Write(const std::vector<std::vector<double>>& channels, int nFrames);
    bool Close();

private:
    struct Descriptor;

    SoundFile();
    // Each leaves the file open, or Error() saying why not.
    bool OpenWithLibrary();  // with info as the library takes it: zero, or a headerless file's format
    void OpenByExtension(const std::string& path);  // where the bytes name no format the library knows
    void OpenExtensibleWave64(const Wave64Encoding& encoding);
    void RefuseMisreadWave64();  // from a pipe, opened or not
    void DecodeMp3(off_t start = 0, off_t end = -1);  // the bytes from start to end, -1 for the file's end
    // What the library's open leaves unsaid: MPEG audio it took on or found in a WAV, a chained Ogg, the length the
    // header states.
    void CheckContainer();
    double Passable(double sample);
    std::string WriteFailure(const std::string& libraryReason) const;

    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::unique_ptr<Descriptor> calls;  // where the library goes through this file's own calls
    std::unique_ptr<Mp3Decoder> mp3;
    int owned = -1;  // a descriptor this file closes
    long long declaredFrames = -1;
    long long framesHeld = std::numeric_limits<long long>::max();
    long long framesRead = 0;
    double largest = std::numeric_limits<double>::infinity();  // the largest magnitude passed on
    double peak = 0.0;
    SampleCounts counts;
    std::string error;
    std::vector<double> interleaved;
};

// The library's words for the last error on file, or of the last open for none, without the prefix it gives some
// ("Error : ", "System error : "): never its own line on standard output, which it prints for an error number it
// does not know.
std::string LibraryError(SNDFILE* file);
