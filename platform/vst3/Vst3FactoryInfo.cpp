/*
 * Fills the fixed-size text fields of the VST3 factory and class descriptions. Each field is
 * zeroed first, then takes as much of the text as fits while leaving room for a terminating zero.
 * The 16-bit variant converts UTF-8 to UTF-16 first, putting U+FFFD in place of ill-formed
 * sequences.
 */
#include "platform/vst3/Vst3FactoryInfo.h"

#include "platform/framework/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string>

void CopyVst3Text(char* field, int fieldSize, const char* text) {
    std::memset(field, 0, static_cast<std::size_t>(fieldSize));
    if (text == nullptr) return;
    // Copying at most fieldSize - 1 bytes keeps the zeroed last byte as the terminator. A longer
    // text is cut, and a null text leaves an empty field.
    std::strncpy(field, text, static_cast<std::size_t>(fieldSize - 1));
}

void CopyVst3Text16(char16* field, int fieldSize, const char* text) {
    std::memset(field, 0, sizeof(char16) * static_cast<std::size_t>(fieldSize));
    if (text == nullptr) return;
    const std::string_view utf8(text);
    std::u16string units;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Sequence sequence = ReadUtf8(utf8, at);
        const std::size_t before = units.size();
        AppendUtf16(units, sequence.valid ? sequence.code : U'\uFFFD');
        // With fieldSize 4, three units fit. For "ab" followed by U+1F600, the surrogate pair
        // would make four units, so it is rolled back and the field holds "ab" and zeros.
        if (units.size() > static_cast<std::size_t>(fieldSize - 1)) {
            units.resize(before);  // a surrogate pair is never split
            break;
        }
        at += sequence.length;
    }
    std::copy(units.begin(), units.end(), field);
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
    // The class ID's FUID::kSize bytes are copied as they are.
    std::memcpy(cid, classId.data(), FUID::kSize);
    CopyVst3Text(category, kVst3CategorySize, categoryText);
    CopyVst3Text(name, kVst3NameSize, nameText);
    CopyVst3Text(subCategories, kVst3SubCategoriesSize, subCategoriesText);
    CopyVst3Text(vendor, kVst3NameSize, vendorText);
    CopyVst3Text(version, kVst3VersionSize, versionText);
    CopyVst3Text(sdkVersion, kVst3VersionSize, sdkVersionText);
}
