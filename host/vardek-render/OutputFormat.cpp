#include "host/vardek-render/OutputFormat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "host/vardek-render/SoundFile.h"

namespace {

// One of the library's format lists: countCommand gives its length, itemCommand its entries.
std::vector<SF_FORMAT_INFO> LibraryList(int countCommand, int itemCommand)
{
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    std::vector<SF_FORMAT_INFO> list(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        list[i].format = i;
        sf_command(nullptr, itemCommand, &list[i], sizeof list[i]);
    }
    return list;
}

const std::vector<SF_FORMAT_INFO>& LibraryEncodings()
{
    static const std::vector<SF_FORMAT_INFO> encodings =
        LibraryList(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE);
    return encodings;
}

bool LibraryHas(const std::vector<SF_FORMAT_INFO>& list, int format)
{
    return std::any_of(list.begin(), list.end(), [&](const SF_FORMAT_INFO& entry) { return entry.format == format; });
}

const std::map<std::string, OutputContainer>& ContainersByExtension()
{
    static const std::map<std::string, OutputContainer> table = [] {
        std::map<std::string, OutputContainer> containers;
        const std::vector<SF_FORMAT_INFO> majors = LibraryList(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
        for (const SF_FORMAT_INFO& major : majors) {
            containers.emplace(major.extension, OutputContainer{major.format, 0});
        }
        const std::pair<const char*, OutputContainer> usualNames[] = {
            {"aif", {SF_FORMAT_AIFF, 0}},
            {"ogg", {SF_FORMAT_OGG, 0}},
            {"mp3", {SF_FORMAT_MPEG, 0}},
            {"opus", {SF_FORMAT_OGG, SF_FORMAT_OPUS}},
        };
        for (const auto& [name, container] : usualNames) {
            if (LibraryHas(majors, container.major) &&
                (container.onlyEncoding == 0 || LibraryHas(LibraryEncodings(), container.onlyEncoding))) {
                containers.emplace(name, container);
            }
        }
        return containers;
    }();
    return table;
}

struct LosslessEncoding {
    int encoding;
    int bits;  // resolution
};

// Narrowest first; of equal width, plain PCM first, and integers before float.
constexpr LosslessEncoding kLosslessEncodings[] = {
    {SF_FORMAT_PCM_S8, 8},   {SF_FORMAT_PCM_U8, 8},   {SF_FORMAT_PCM_16, 16}, {SF_FORMAT_ALAC_16, 16},
    {SF_FORMAT_ALAC_20, 20}, {SF_FORMAT_PCM_24, 24},  {SF_FORMAT_ALAC_24, 24}, {SF_FORMAT_PCM_32, 32},
    {SF_FORMAT_FLOAT, 24},   {SF_FORMAT_ALAC_32, 32}, {SF_FORMAT_DOUBLE, 53},
};

// The resolution of a float or lossy input, and so of its render.
constexpr int kDecodedBits = 24;

const LosslessEncoding* FindLossless(int encoding)
{
    for (const LosslessEncoding& lossless : kLosslessEncodings) {
        if (lossless.encoding == encoding) {
            return &lossless;
        }
    }
    return nullptr;
}

std::string FormatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 ? info.name : "unknown";
}

// The containers that record a sample period rather than a rate, in whole steps of which a second holds this
// many: the library writes the period cut to whole steps and reads back a rate rounded to whole hertz, which may
// hide the difference (11025 Hz in .htk is recorded as 11025.36 Hz).
constexpr std::pair<int, long long> kPeriodSteps[] = {{SF_FORMAT_HTK, 10'000'000}, {SF_FORMAT_SDS, 1'000'000'000}};

// The rate a container records for rate, as exactly as it records it.
double RecordedRate(int major, int rate)
{
    for (const auto& [periodMajor, steps] : kPeriodSteps) {
        if (periodMajor == major) {
            return static_cast<double>(steps) / static_cast<double>(steps / rate);
        }
    }
    return rate;
}

std::string Hertz(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, rate == static_cast<long long>(rate) ? "%.0f Hz" : "%.2f Hz", rate);
    return text;
}

// Frames enough for every container to write a file that reads back: with none, FLAC writes nothing at all.
constexpr int kProbeFrames = 64;

// The rate a file in format, written as the render would be at the input's rate and channel count, reads back
// with; 0 with the library's reason in why when it cannot be written or read back, and -1 with the system's reason
// when writing it failed (a file size limit holds for memory files too).
int RateReadBack(int format, const SF_INFO& input, std::string& why)
{
    struct MemoryFile {
        int descriptor = memfd_create("vardek-render-probe", MFD_CLOEXEC);
        ~MemoryFile()
        {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    } memory;
    if (memory.descriptor < 0) {
        why = std::strerror(errno);
        return -1;
    }
    SF_INFO written = input;
    written.format = format;
    SoundFile probe = SoundFile::OpenForWriting(memory.descriptor, written);
    const std::vector<std::vector<double>> silence(input.channels, std::vector<double>(kProbeFrames));
    if (!probe.IsOpen() || !probe.Write(silence, kProbeFrames) || !probe.Close()) {
        why = probe.Error();
        return probe.SystemError() != 0 ? -1 : 0;
    }
    // Only a raw file needs telling what it holds; it says what it is told, which is all it claims.
    SF_INFO read = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW ? written : SF_INFO{};
    lseek(memory.descriptor, 0, SEEK_SET);
    SNDFILE* file = sf_open_fd(memory.descriptor, SFM_READ, &read, SF_FALSE);
    if (!file) {
        why = "it does not read back: " + LibraryError(nullptr);
        return 0;
    }
    sf_close(file);
    return read.samplerate;
}

// The encoding ChooseOutputFormat describes, of those takes accepts; 0 for none.
template <typename Takes>
int PickEncoding(const OutputContainer& container, const SF_INFO& input, Takes takes)
{
    if (container.onlyEncoding != 0) {
        return takes(container.onlyEncoding) ? container.onlyEncoding : 0;
    }
    // A lossy input's encoding is not carried over: the render is decoded audio by then, and the library's check
    // passes lossy encodings it cannot write (MPEG layers I and II, MP3 in WAV).
    const int inputEncoding = input.format & SF_FORMAT_SUBMASK;
    // Unsigned 8-bit is WAV's way; AIFF would keep it only as a compressed AIFC that other readers refuse.
    if (inputEncoding == SF_FORMAT_PCM_U8 && takes(SF_FORMAT_PCM_S8)) {
        return SF_FORMAT_PCM_S8;
    }
    const LosslessEncoding* lossless = FindLossless(inputEncoding);
    if (lossless && takes(inputEncoding)) {
        return inputEncoding;
    }
    const int wanted = lossless ? lossless->bits : kDecodedBits;
    for (const LosslessEncoding& candidate : kLosslessEncodings) {
        if (candidate.bits >= wanted && candidate.encoding != inputEncoding && takes(candidate.encoding)) {
            return candidate.encoding;
        }
    }
    for (auto candidate = std::rbegin(kLosslessEncodings); candidate != std::rend(kLosslessEncodings); ++candidate) {
        if (candidate->bits < wanted && takes(candidate->encoding)) {
            return candidate->encoding;
        }
    }
    // The lossy containers take their codec; the few left, the first encoding the library lists for them.
    for (const int codec : {SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III}) {
        if (takes(codec)) {
            return codec;
        }
    }
    for (const SF_FORMAT_INFO& encoding : LibraryEncodings()) {
        if (takes(encoding.format)) {
            return encoding.format;
        }
    }
    return 0;
}

}  // namespace

std::optional<OutputContainer> ContainerForName(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() < 2) {
        return std::nullopt;
    }
    extension.erase(0, 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto& containers = ContainersByExtension();
    const auto found = containers.find(extension);
    if (found == containers.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string ExtensionsTaking(const SF_INFO& input)
{
    std::map<std::pair<int, int>, bool> takenBy;  // several extensions name one container
    std::string taking;
    for (const auto& [extension, container] : ContainersByExtension()) {
        const auto [known, added] = takenBy.try_emplace({container.major, container.onlyEncoding}, false);
        if (added) {
            known->second = ChooseOutputFormat(container, input) != 0;
        }
        if (known->second) {
            taking += (taking.empty() ? "." : " .") + extension;
        }
    }
    return taking;
}

int ChooseOutputFormat(const OutputContainer& container, const SF_INFO& input, std::string* whyNot)
{
    const std::string rate = std::to_string(input.samplerate) + " Hz";
    if (container.major == SF_FORMAT_SD2) {
        // The library writes the fork as a second file named after the one it opens, which would be the temporary
        // file (or, for the check below, a file in the working folder), and never moves it.
        if (whyNot) {
            *whyNot = FormatName(container.major) + " keeps part of the file in a resource fork, which is not written";
        }
        return 0;
    }
    std::string refusal;        // of the first encoding the library's check passes that is not taken
    std::string systemFailure;  // which ends the search: the render would meet it too
    const auto takes = [&](int encoding) {
        if (!systemFailure.empty()) {
            return false;
        }
        SF_INFO format{};
        format.samplerate = input.samplerate;
        format.channels = input.channels;
        format.format = container.major | encoding;
        if (sf_format_check(&format) != SF_TRUE) {
            return false;
        }
        if (const double recorded = RecordedRate(container.major, input.samplerate); recorded != input.samplerate) {
            if (refusal.empty()) {
                refusal = FormatName(container.major) + " cannot record " + rate + ": it would read as " +
                          Hertz(recorded);
            }
            return false;
        }
        std::string why;
        const int readBack = RateReadBack(format.format, input, why);
        if (readBack == input.samplerate) {
            return true;
        }
        if (readBack < 0) {
            systemFailure = why;
        } else if (refusal.empty()) {
            refusal = readBack == 0 ? DescribeFormat(format.format) + " at " + rate + ": " + why
                                    : FormatName(container.major) + " cannot record " + rate + ": it would read as " +
                                          Hertz(readBack);
        }
        return false;
    };
    const int encoding = PickEncoding(container, input, takes);
    if (encoding == 0) {
        if (whyNot) {
            *whyNot = !systemFailure.empty() ? systemFailure
                      : !refusal.empty()     ? refusal
                                             : FormatName(container.major) + " holds no " +
                                               std::to_string(input.channels) + "-channel audio at " + rate;
        }
        return 0;
    }
    return container.major | encoding;
}

std::string DescribeFormat(int format)
{
    return FormatName(format & SF_FORMAT_TYPEMASK) + ", " + FormatName(format & SF_FORMAT_SUBMASK);
}
