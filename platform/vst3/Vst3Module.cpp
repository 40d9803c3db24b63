/*
 * Counts bundleEntry and bundleExit calls under one mutex, so an exit succeeds only when an
 * earlier entry is still unmatched; a null bundle handle is refused.
 */
#include "platform/vst3/Vst3Module.h"

#include <mutex>

namespace {

std::mutex moduleMutex;
int moduleEntries = 0;

}  // namespace

bool bundleEntry(void* bundle) {
    if (bundle == nullptr) return false;
    std::lock_guard<std::mutex> lock(moduleMutex);
    ++moduleEntries;
    return true;
}

bool bundleExit() {
    std::lock_guard<std::mutex> lock(moduleMutex);
    if (moduleEntries == 0) return false;
    --moduleEntries;
    return true;
}
