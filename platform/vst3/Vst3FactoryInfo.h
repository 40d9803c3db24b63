#pragma once

#include "platform/vst3/Vst3Types.h"

#include <cstdint>

// Fixed-size records the host reads the factory and its classes from. Texts longer than their field are cut at
// the field's end and always zero-terminated.

constexpr int kVst3NameSize = 64;
constexpr int kVst3UrlSize = 256;
constexpr int kVst3EmailSize = 128;
constexpr int kVst3CategorySize = 32;
constexpr int kVst3SubCategoriesSize = 128;
constexpr int kVst3VersionSize = 64;

using char16 = char16_t;

struct PFactoryInfo {
    enum : int32_t {
        kNoFlags = 0,
        kUnicode = 1 << 4,  // class texts are also offered as UTF-16
    };

    PFactoryInfo() = default;
    PFactoryInfo(const char* vendor, const char* url, const char* email, int32_t flags);

    char vendor[kVst3NameSize] = {};
    char url[kVst3UrlSize] = {};
    char email[kVst3EmailSize] = {};
    int32_t flags = kNoFlags;
};

constexpr int32_t kVst3ManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    char cid[FUID::kSize] = {};
    int32_t cardinality = 0;
    char category[kVst3CategorySize] = {};
    char name[kVst3NameSize] = {};
};

struct PClassInfo2 {
    PClassInfo2() = default;
    PClassInfo2(const FUID& classId, int32_t cardinality, const char* category, const char* name, uint32_t classFlags,
                const char* subCategories, const char* vendor, const char* version, const char* sdkVersion);

    char cid[FUID::kSize] = {};
    int32_t cardinality = 0;
    char category[kVst3CategorySize] = {};
    char name[kVst3NameSize] = {};
    uint32_t classFlags = 0;
    char subCategories[kVst3SubCategoriesSize] = {};
    char vendor[kVst3NameSize] = {};
    char version[kVst3VersionSize] = {};
    char sdkVersion[kVst3VersionSize] = {};
};

// The same with the texts a user reads in UTF-16.
struct PClassInfoW {
    char cid[FUID::kSize] = {};
    int32_t cardinality = 0;
    char category[kVst3CategorySize] = {};
    char16 name[kVst3NameSize] = {};
    uint32_t classFlags = 0;
    char subCategories[kVst3SubCategoriesSize] = {};
    char16 vendor[kVst3NameSize] = {};
    char16 version[kVst3VersionSize] = {};
    char16 sdkVersion[kVst3VersionSize] = {};
};

constexpr uint32_t kVst3SimpleModeSupported = 1 << 1;  // component class flag

// Copies a zero-terminated text into a field, cut to fit and zero-terminated; null gives an empty field.
void CopyVst3Text(char* field, int fieldSize, const char* text);
// Converts UTF-8 to UTF-16 into a field, cut to fit at a whole character and zero-terminated; a malformed byte
// becomes U+FFFD.
void CopyVst3Text16(char16* field, int fieldSize, const char* text);
