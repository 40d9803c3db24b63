#include "platform/vst3/Vst3FactoryInfo.h"

#include <cstring>

void CopyVst3Text(char* field, int fieldSize, const char* text) {
    std::memset(field, 0, static_cast<std::size_t>(fieldSize));
    if (text == nullptr) return;
    std::strncpy(field, text, static_cast<std::size_t>(fieldSize - 1));
}

namespace {

// Decodes one UTF-8 sequence at `text`, advancing it; returns U+FFFD for a malformed one.
char32_t decodeUtf8(const unsigned char*& text) {
    const unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    int continuation = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < continuation; ++i) {
        if ((*text & 0xC0) != 0x80) return 0xFFFD;  // stops before the terminator or the next lead byte
        code = (code << 6) | (*text++ & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
    return code;
}

}  // namespace

void CopyVst3Text16(char16* field, int fieldSize, const char* text) {
    std::memset(field, 0, sizeof(char16) * static_cast<std::size_t>(fieldSize));
    if (text == nullptr) return;
    const auto* cursor = reinterpret_cast<const unsigned char*>(text);
    int used = 0;
    while (*cursor != 0) {
        const char32_t code = decodeUtf8(cursor);
        const int units = code >= 0x10000 ? 2 : 1;
        if (used + units > fieldSize - 1) break;
        if (units == 2) {
            field[used++] = static_cast<char16>(0xD800 + ((code - 0x10000) >> 10));
            field[used++] = static_cast<char16>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            field[used++] = static_cast<char16>(code);
        }
    }
}

PFactoryInfo::PFactoryInfo(const char* vendorText, const char* urlText, const char* emailText, int32_t flagBits)
    : flags(flagBits) {
    CopyVst3Text(vendor, kVst3NameSize, vendorText);
    CopyVst3Text(url, kVst3UrlSize, urlText);
    CopyVst3Text(email, kVst3EmailSize, emailText);
}

PClassInfo2::PClassInfo2(const FUID& classId, int32_t cardinalityValue, const char* categoryText,
                         const char* nameText, uint32_t classFlagBits, const char* subCategoriesText,
                         const char* vendorText, const char* versionText, const char* sdkVersionText)
    : cardinality(cardinalityValue), classFlags(classFlagBits) {
    std::memcpy(cid, classId.data(), FUID::kSize);
    CopyVst3Text(category, kVst3CategorySize, categoryText);
    CopyVst3Text(name, kVst3NameSize, nameText);
    CopyVst3Text(subCategories, kVst3SubCategoriesSize, subCategoriesText);
    CopyVst3Text(vendor, kVst3NameSize, vendorText);
    CopyVst3Text(version, kVst3VersionSize, versionText);
    CopyVst3Text(sdkVersion, kVst3VersionSize, sdkVersionText);
}
