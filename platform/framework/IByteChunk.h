#pragma once

#include <cstdint>
#include <vector>

// A growable byte buffer with a 32-bit size: state chunks, presets and program files travel in it. Numbers are
// stored little-endian, the byte order of every target.
class IByteChunk {
public:
    IByteChunk() = default;
    IByteChunk(const uint8_t* data, int size);

    int Size() const { return static_cast<int>(mBytes.size()); }
    const uint8_t* GetData() const { return mBytes.data(); }
    uint8_t* GetData() { return mBytes.data(); }
    void Clear() { mBytes.clear(); }
    void Resize(int size);

    // Appenders return the new size.
    int PutBytes(const void* data, int size);
    int PutInt32(int32_t value);
    int PutDouble(double value);

    // Readers return the position behind what they read, or -1 (reading nothing) when startPos is negative or
    // the bytes run out.
    int GetBytes(void* out, int size, int startPos) const;
    int GetInt32(int32_t& out, int startPos) const;
    int GetDouble(double& out, int startPos) const;

    bool operator==(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
    std::vector<uint8_t> mBytes;
};
