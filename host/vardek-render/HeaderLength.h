#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>

// The length the header of an open sound file states for its audio, read from the file itself, for the containers
// and encodings where libsndfile's own count cannot show a cut: it trims the count to what the file holds (WAV,
// RF64, Wave64, AIFF, AU and CAF with PCM, float, mu-law or A-law audio) or decodes a cut block as if it were whole
// (IMA and MS ADPCM and GSM 6.10 in WAV, RF64 and Wave64). ALAC in CAF states its frames in its packet table.
struct StatedLength {
    long long frames;      // the frames the header states
    long long framesHeld;  // of those, the frames in the whole blocks the file holds: fewer only where it is cut
};

// Nothing for other containers and encodings, and where the header states no length. A size of audio stands for
// "not known" when it is 0; what writers that cannot go back to fill it in (into a pipe) leave there instead:
// 2^31 - 2^24 bytes (sox's AIFF), 2^31 - 4096 (sox's WAV), 2^31 - 1 (lame), 2^31 (arecord) and 2^32 - 1 (ffmpeg, and
// the formats' own "unknown"), each also as cut down to whole blocks; or 2^62 bytes or more, which no disk holds
// (ffmpeg's Wave64, CAF's "unknown").
std::optional<StatedLength> HeaderLength(int descriptor, const SF_INFO& info);

// Where the audio of a WAV, RF64 or Wave64 file lies: its 'data' chunk's content as far as the file holds it, or
// everything from its start where the size is a placeholder. Nothing for other files.
struct AudioSpan {
    uint64_t start;
    uint64_t bytes;
};
std::optional<AudioSpan> WaveAudioSpan(int descriptor, const SF_INFO& info);
