/*
 * Records the Win32 and COM memory calls in one process-wide state behind a mutex, and answers
 * them from values a test sets. PostMessageA and ShellExecuteW append what they were told,
 * CoTaskMemAlloc and CoTaskMemFree keep a count of live blocks, and the functions in win32 return
 * copies of the records or change the answers. The conversions between UTF-16 and UTF-8 return an
 * empty string as soon as they meet invalid input.
 */
#include "platform/win32/Win32.h"

#include "platform/framework/Utf8.h"

#include <cstdlib>
#include <mutex>

namespace {

// The defaults are connected, and a shell result of 42, which is above 32 and so counts as
// success.
struct SystemState {
    std::mutex lock;
    std::vector<win32::PostedMessage> posts;
    std::vector<win32::ShellExecuteCall> shellExecutes;
    int liveTaskAllocations = 0;
    bool connected = true;
    std::intptr_t shellExecuteResult = 42;
};

// A function-local static, built on first use with thread-safe initialisation, so the calls work
// from any thread.
SystemState& state() {
    static SystemState instance;
    return instance;
}

// Encodes one code point in 1 to 4 bytes. For example, U+00E9 gives 0xC0|(0xE9>>6) = C3 and then
// 0x80|(0xE9&0x3F) = A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().posts.push_back({window, message, wParam, lParam});
    return true;
}

bool InternetGetConnectedState() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().connected;
}

std::intptr_t ShellExecuteW(HWND owner, const std::u16string& verb, const std::u16string& file, int show) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().shellExecutes.push_back({owner, verb, file, show});
    return state().shellExecuteResult;
}

// Only successful allocations are counted, so a null return leaves the count alone.
void* CoTaskMemAlloc(std::size_t size) {
    void* memory = std::malloc(size);
    if (memory) {
        std::lock_guard<std::mutex> guard(state().lock);
        ++state().liveTaskAllocations;
    }
    return memory;
}

// A null pointer returns early, so freeing null never lowers the count.
void CoTaskMemFree(void* memory) {
    if (!memory) return;
    std::free(memory);
    std::lock_guard<std::mutex> guard(state().lock);
    --state().liveTaskAllocations;
}

std::string WideCharToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate must be followed by a low one. For example, D83D DE00 gives 0x10000 +
        // (0x3D<<10) + 0x200 = U+1F600, and the ++i consumes the pair.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToWideChar(std::string_view text) {
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, at);
        // Any invalid sequence gives an empty result, not a partial one.
        if (!sequence.valid) return {};
        AppendUtf16(out, sequence.code);
        at += sequence.length;
    }
    return out;
}

namespace win32 {

// Returns a copy taken under the lock, so the caller may keep it while other calls go on
// recording.
std::vector<PostedMessage> RecordedPosts() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().posts;
}

std::vector<ShellExecuteCall> RecordedShellExecutes() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().shellExecutes;
}

int LiveTaskAllocations() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().liveTaskAllocations;
}

// The live allocation count is not reset, so an unfreed block still shows after a reset.
void ResetRecorder() {
    std::lock_guard<std::mutex> guard(state().lock);
    state().posts.clear();
    state().shellExecutes.clear();
    state().connected = true;
    state().shellExecuteResult = 42;
}

void SetConnected(bool connected) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().connected = connected;
}

void SetShellExecuteResult(std::intptr_t result) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().shellExecuteResult = result;
}

}  // namespace win32
