#pragma once

#include <sndfile.h>

#include <optional>

// The frames the header of an open sound file says its audio holds, read from the file itself: for the
// containers whose length libsndfile trims to what the file holds (WAV, RF64, Wave64, AIFF, AU), so that a file cut
// short still shows it. Nothing for other containers, for encodings without a fixed frame size, and where the
// header declares no length (0 or all bits set, as streaming writers leave it).
std::optional<long long> HeaderFrames(int descriptor, const SF_INFO& info);
