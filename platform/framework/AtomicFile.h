#pragma once

#include <cstddef>
#include <string>

// Replaces the file at path with the given bytes, or leaves it as it was. The bytes go to a fresh temporary file in
// the same folder, are flushed to disk and then renamed over the old file, so a crash, a full disk or another
// writer never leaves a half-written file behind; on failure the temporary file is removed. Returns false with
// errno set on failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
