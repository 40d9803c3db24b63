#include "editor/EmbeddedPage.h"

#include "editor/EmbeddedPageText.h"
#include "plugin/VardekTolvanic.h"
#include "platform/framework/Base64.h"

#include <string>

std::vector<std::uint8_t> DecodeStoredPage(std::string_view storedText) {
    std::vector<std::uint8_t> buffer = Base64DecodeLenient(storedText);
    buffer.push_back(0);
    return buffer;
}

void VardekTolvanic::LoadEmbeddedPage() {
    const std::vector<std::uint8_t> page = DecodeStoredPage({kEmbeddedPageText, kEmbeddedPageTextLength});
    // The page ends at its terminator; the web view copies it before the buffer goes.
    LoadHTML(std::string(reinterpret_cast<const char*>(page.data())));
}
