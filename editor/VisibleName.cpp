#include "editor/VisibleName.h"

#include "platform/framework/Utf8.h"

#include <algorithm>
#include <array>

namespace {

struct CodeRange {
    char32_t first, last;
};

// Unicode's white space, the controls, and the format characters (general category Cf) but the prepended
// concatenation marks (U+0600 to U+0605 and their kin), which are drawn.
constexpr std::array<CodeRange, 18> kDrawNothing{{
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x061C, 0x061C},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

bool drawsNothing(char32_t code) {
    const auto range = std::lower_bound(kDrawNothing.begin(), kDrawNothing.end(), code,
                                        [](const CodeRange& r, char32_t c) { return r.last < c; });
    return range != kDrawNothing.end() && range->first <= code;
}

bool isTagCharacter(char32_t code) { return code >= 0xE0020 && code <= 0xE007F; }
constexpr char32_t kCancelTag = 0xE007F;

}  // namespace

std::string_view TrimInvisibleEnds(std::string_view name) {
    std::size_t begin = name.size();
    std::size_t end = 0;
    bool tagsFollowShownCharacter = false;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence sequence = ReadUtf8(name, at);
        const std::size_t next = at + sequence.length;
        if (!sequence.valid || !drawsNothing(sequence.code)) {
            begin = std::min(begin, at);
            end = next;
            tagsFollowShownCharacter = true;
        } else if (tagsFollowShownCharacter && isTagCharacter(sequence.code)) {
            if (sequence.code == kCancelTag) {
                end = next;
                tagsFollowShownCharacter = false;
            }
        } else {
            tagsFollowShownCharacter = false;
        }
        at = next;
    }
    return begin < end ? name.substr(begin, end - begin) : std::string_view();
}
