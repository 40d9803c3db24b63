#pragma once

#include <sndfile.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

// A sound file opened through libsndfile, read or written in blocks of de-interleaved doubles. No value passes that
// the other side cannot take: a sample that is not finite is read and written as silence, and one beyond what the
// written encoding holds is clipped there. Counts() says how many samples were changed.
class SoundFile {
public:
    struct SampleCounts {
        long long nonFinite = 0;
        long long clipped = 0;
    };

    // Reading. Check IsOpen(); Error() says why not.
    static SoundFile OpenForReading(const std::string& path);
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
    // The errno of the first system call that failed while writing, 0 for none.
    int SystemError() const;

    // Up to nFrames frames into channels[c][0..]; returns the frames read.
    int Read(std::vector<std::vector<double>>& channels, int nFrames);
    bool Write(const std::vector<std::vector<double>>& channels, int nFrames);
    bool Close();

private:
    struct Destination;

    SoundFile() = default;
    double Passable(double sample);
    std::string WriteFailure(const char* libraryReason) const;

    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::unique_ptr<Destination> destination;  // writing only
    double largest = std::numeric_limits<double>::infinity();  // the largest magnitude passed on
    SampleCounts counts;
    std::string error;
    std::vector<double> interleaved;
};
