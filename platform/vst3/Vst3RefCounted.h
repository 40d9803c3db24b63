#pragma once

#include <atomic>
#include <cstdint>

// Reference counting for our objects behind a VST3 interface: one reference for the creator, deleted with the
// last release.
template <typename Interface>
class Vst3RefCounted : public Interface {
public:
    uint32_t addRef() override { return ++references_; }
    uint32_t release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Vst3RefCounted() = default;

private:
    std::atomic<uint32_t> references_{1};
};
