#pragma once

#include <sndfile.h>

#include <optional>
#include <string>

// The container an output file's name asks for.
struct OutputContainer {
    int major = 0;         // SF_FORMAT_WAV, SF_FORMAT_FLAC, ...
    int onlyEncoding = 0;  // set where the name fixes the encoding too (.opus)
};

// By the name's extension, in any case: libsndfile's own table of formats and their extensions, where the first
// format listed wins a shared extension (WAV (Microsoft) for .wav), plus the usual names that table leaves out
// (.aif, .ogg, .mp3, .opus). Nothing for an extension the library does not know, or none.
std::optional<OutputContainer> ContainerForName(const std::string& path);

// Every extension ContainerForName knows, sorted: ".aif .aiff .au ...".
std::string KnownExtensions();

// The format to write the render of input in: its encoding where that keeps everything the render holds and the
// container takes it, else the container's own (24-bit PCM, 24-bit FLAC, Vorbis, MPEG layer III). 0 when the
// container takes no encoding at the input's rate and channel count.
int ChooseOutputFormat(const OutputContainer& container, const SF_INFO& input);

// The library's names of a format's container and encoding: "WAV (Microsoft), Signed 24 bit PCM".
std::string DescribeFormat(int format);
