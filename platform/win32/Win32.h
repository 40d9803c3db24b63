#pragma once

// Our stand-in for the few Win32 calls the Windows editor makes. Nothing reaches a real window, shell or network:
// every call is recorded, and the answers the system would give are set by the test.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using HWND = struct HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr WPARAM VK_SPACE = 0x20;
constexpr int SW_SHOWNORMAL = 1;

// Queues a message for a window, or for the calling thread's own queue when the window is null.
bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// Whether the system reports a connection to the Internet.
bool InternetGetConnectedState();
// Hands a file or address to the shell; a result above 32 is success.
std::intptr_t ShellExecuteW(HWND owner, const std::u16string& verb, const std::u16string& file, int show);

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* memory);

// WideCharToMultiByte and MultiByteToWideChar with the UTF-8 code page, failing on invalid input; a failed
// conversion yields an empty text.
std::string WideCharToUtf8(std::u16string_view text);
std::u16string Utf8ToWideChar(std::string_view text);

namespace win32 {

struct PostedMessage {
    HWND window;
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const PostedMessage& other) const {
        return window == other.window && message == other.message && wParam == other.wParam &&
               lParam == other.lParam;
    }
};

struct ShellExecuteCall {
    HWND owner;
    std::u16string verb;
    std::u16string file;
    int show;
};

// What the calls above were told since the last ResetRecorder.
std::vector<PostedMessage> RecordedPosts();
std::vector<ShellExecuteCall> RecordedShellExecutes();
// Blocks from CoTaskMemAlloc not yet given back to CoTaskMemFree.
int LiveTaskAllocations();

void ResetRecorder();
void SetConnected(bool connected);
void SetShellExecuteResult(std::intptr_t result);

}  // namespace win32
