#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

// libsndfile's Wave64 reader takes a WAVE_FORMAT_EXTENSIBLE format chunk for PCM of its sample width, whatever
// encoding the sub-format names: float audio would pass as integers, A-law and mu-law as 8-bit PCM. Read with the
// plain format tag of the encoding the sub-format names in the extensible tag's place, the audio is what it is.
struct Wave64Encoding {
    uint64_t tagAt = 0;   // where the format chunk's tag lies
    uint16_t tag = 0;     // the plain tag; 0 where the encoding is none that is read
    std::string refusal;  // then why
};

// Nothing for a file that is not Wave64, or whose format chunk is not extensible.
std::optional<Wave64Encoding> ExtensibleWave64(int descriptor);

// A Wave64 stream from a pipe cannot be read twice, so its header cannot be put right before the library reads it:
// the name of the encoding its extensible format chunk's sub-format names ("IEEE float", "A-law") where that is not
// PCM, which the library misreads or refuses without saying why; empty where it is PCM or not extensible Wave64.
// file is the stream opened, or null after the library refused it.
std::string PipedWave64SubFormat(SNDFILE* file);
