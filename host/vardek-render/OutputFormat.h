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

// Every extension ContainerForName knows whose container takes the input (ChooseOutputFormat finds it a format),
// sorted: ".aif .aiff .au ...".
std::string ExtensionsTaking(const SF_INFO& input);

// The format to write the render of input in: its encoding where that loses nothing and the container takes it
// (8-bit as signed where the container takes that); else the narrowest lossless encoding the container takes that
// keeps the input's resolution (24 bits for a float or lossy input), or the finest it takes short of that; else its
// codec (Vorbis, MPEG layer III) or the first encoding the library lists for it. A container takes an encoding only
// where a file written so at the input's rate and channel count records that rate exactly and reads back at it:
// some store the rate coarsely (.htk and .sds as a period in whole steps, 8-bit .voc) or not at all (.wve). Sound
// Designer 2 takes none: its resource fork would be a second file. 0 when the container takes none, with the reason
// in whyNot where given.
int ChooseOutputFormat(const OutputContainer& container, const SF_INFO& input, std::string* whyNot = nullptr);

// The library's names of a format's container and encoding: "WAV (Microsoft), Signed 24 bit PCM".
std::string DescribeFormat(int format);
