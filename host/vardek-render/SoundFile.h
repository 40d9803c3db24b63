#pragma once

#include <sndfile.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

// A sound file opened through libsndfile, read or written in blocks of de-interleaved doubles. No value passes that
// the other side cannot take: a sample that is not finite is read and written as silence, and one beyond what the
// written encoding holds is clipped there. Counts() says how many samples were changed, Peak() the largest that
// passed.
class SoundFile {
public:
    struct SampleCounts {
        long long nonFinite = 0;
        long long clipped = 0;
    };

    // Reading. Check IsOpen(); Error() says why not.
    static SoundFile OpenForReading(const std::string& path);
    // The frames the input says it holds, by its header or its stream, read where the library would put the file's
    // size in its place (a file cut short) or an estimate from it (an MP3 without a length header, which it would
    // then read no further than); -1 where it says nothing, as a pipe or a stream written live may not.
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

    bool IsOpen() const { return file != nullptr; }
    const std::string& Error() const { return error; }
    const SF_INFO& Info() const { return info; }
    const SampleCounts& Counts() const { return counts; }
    // The largest magnitude read, or written after clipping.
    double Peak() const { return peak; }
    // The errno of the first system call that failed while writing, or reading an MP3; 0 for none.
    int SystemError() const;

    // Up to nFrames frames into channels[c][0..]; returns the frames read.
    int Read(std::vector<std::vector<double>>& channels, int nFrames);
    bool Write(const std::vector<std::vector<double>>& channels, int nFrames);
    bool Close();

private:
    struct Descriptor;

    SoundFile() = default;
    double Passable(double sample);
    std::string WriteFailure(const std::string& libraryReason) const;

    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::unique_ptr<Descriptor> calls;  // where the library goes through this file's own calls
    int owned = -1;                     // a descriptor this file closes
    long long declaredFrames = -1;
    double largest = std::numeric_limits<double>::infinity();  // the largest magnitude passed on
    double peak = 0.0;
    SampleCounts counts;
    std::string error;
    std::vector<double> interleaved;
};

// The library's words for the last error on file, or of the last open for none: never its own line on standard
// output, which it prints for an error number it does not know.
std::string LibraryError(SNDFILE* file);
