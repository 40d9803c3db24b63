/*
 * Finds where a preset name's visible part starts and ends. It walks the UTF-8 code points once:
 * each shown code point, or each invalid sequence, moves the start and end marks. A drawless code
 * point moves only the end, and only after a shown one: a variation selector directly after it, or
 * a tag sequence once its cancel tag closes the run. The After state carries that context from one
 * code point to the next.
 */
#include "editor/VisibleName.h"

#include "editor/VisibleNameTables.h"
#include "platform/framework/Utf8.h"

#include <algorithm>
#include <array>

namespace {

using VisibleNameTables::CodeRange;

template <std::size_t Size>
bool inTable(const std::array<CodeRange, Size>& table, char32_t code) {
    // Ranges are sorted by their last code; lower_bound finds the first range ending at or after
    // the code, which holds it only if it starts at or before it. With ranges 1–3 and 4–9, code 5
    // lands on 4–9 and is found.
    const auto range = std::lower_bound(table.begin(), table.end(), code,
                                        [](const CodeRange& r, char32_t c) { return r.last < c; });
    return range != table.end() && range->first <= code;
}

bool isTagCharacter(char32_t code) { return code >= 0xE0020 && code <= 0xE007F; }
constexpr char32_t kCancelTag = 0xE007F;

// What the code point before belongs to, for the characters that draw nothing alone but change what comes before.
enum class After { nothing, shownCharacter, openTagSequence };

}  // namespace

std::string_view TrimInvisibleEnds(std::string_view name) {
    // The start begins past the end, so a name with no shown code point ends with begin >= end and
    // gives an empty view.
    std::size_t begin = name.size();
    std::size_t end = 0;
    After after = After::nothing;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence sequence = ReadUtf8(name, at);
        const std::size_t next = at + sequence.length;
        if (!sequence.valid || !inTable(VisibleNameTables::kDrawsNothing, sequence.code)) {
            begin = std::min(begin, at);
            end = next;
            after = After::shownCharacter;
        } else if (after == After::shownCharacter && inTable(VisibleNameTables::kVariationSelectors, sequence.code)) {
            end = next;
            after = After::nothing;
        } else if (after != After::nothing && isTagCharacter(sequence.code)) {
            const bool closes = sequence.code == kCancelTag;
            if (closes) end = next;
            after = closes ? After::nothing : After::openTagSequence;
        } else {
            // Any other drawless code point breaks the chain, so a selector after a space is not
            // kept.
            after = After::nothing;
        }
        at = next;
    }
    return begin < end ? name.substr(begin, end - begin) : std::string_view();
}
