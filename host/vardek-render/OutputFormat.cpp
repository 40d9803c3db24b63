#include "host/vardek-render/OutputFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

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

bool IsLossless(int encoding)
{
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return true;
    default:
        return false;
    }
}

std::string FormatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 ? info.name : "unknown";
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

std::string KnownExtensions()
{
    std::string known;
    for (const auto& entry : ContainersByExtension()) {
        known += (known.empty() ? "." : " .") + entry.first;
    }
    return known;
}

int ChooseOutputFormat(const OutputContainer& container, const SF_INFO& input)
{
    const auto takes = [&](int encoding) {
        SF_INFO probe{};
        probe.samplerate = input.samplerate;
        probe.channels = input.channels;
        probe.format = container.major | encoding;
        return sf_format_check(&probe) == SF_TRUE;
    };
    if (container.onlyEncoding != 0) {
        return takes(container.onlyEncoding) ? container.major | container.onlyEncoding : 0;
    }
    // A lossy input's encoding is not carried over: the render is decoded audio by then, and the library's check
    // passes lossy encodings it cannot write (MPEG layers I and II, MP3 in WAV).
    const int inputEncoding = input.format & SF_FORMAT_SUBMASK;
    if (IsLossless(inputEncoding) && takes(inputEncoding)) {
        return container.major | inputEncoding;
    }
    // The PCM containers and FLAC take 24-bit PCM, the lossy ones their codec; the few containers left have 16-bit
    // PCM or, failing that, the first encoding the library lists for them.
    for (const int encoding : {SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_16}) {
        if (takes(encoding)) {
            return container.major | encoding;
        }
    }
    for (const SF_FORMAT_INFO& encoding : LibraryEncodings()) {
        if (takes(encoding.format)) {
            return container.major | encoding.format;
        }
    }
    return 0;
}

std::string DescribeFormat(int format)
{
    return FormatName(format & SF_FORMAT_TYPEMASK) + ", " + FormatName(format & SF_FORMAT_SUBMASK);
}
