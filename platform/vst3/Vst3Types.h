#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The value types of the VST3 host interface as the factory uses them.

using tresult = int32_t;

enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// Class and interface IDs cross the interface as pointers to 16 bytes.
using FIDString = const char*;

// A 16-byte class or interface ID.
class FUID {
public:
    static constexpr int kSize = 16;

    // Four 32-bit words, each stored most significant byte first.
    static constexpr FUID fromWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
        FUID id;
        const uint32_t words[4] = {w1, w2, w3, w4};
        for (int word = 0; word < 4; ++word) {
            for (int byte = 0; byte < 4; ++byte) {
                id.bytes_[word * 4 + byte] = static_cast<char>((words[word] >> (24 - 8 * byte)) & 0xFF);
            }
        }
        return id;
    }

    // An ID spelled by up to 16 characters, zero-padded: our own interfaces name themselves.
    template <std::size_t N>
    static constexpr FUID fromName(const char (&name)[N]) {
        static_assert(N <= kSize + 1, "an interface name has at most 16 characters");
        FUID id;
        for (std::size_t i = 0; i + 1 < N; ++i) id.bytes_[i] = name[i];
        return id;
    }

    const char* data() const { return bytes_.data(); }
    bool matches(FIDString other) const { return other != nullptr && std::memcmp(bytes_.data(), other, kSize) == 0; }
    bool operator==(const FUID& other) const { return bytes_ == other.bytes_; }

private:
    std::array<char, kSize> bytes_{};
};
