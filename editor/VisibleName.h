#pragma once

#include <string_view>

// Preset names as the list shows them. What Unicode draws nothing for, White_Space, Default_Ignorable_Code_Point
// (U+200B, U+2060, a byte-order mark, U+200E, variation selectors, the Hangul fillers and the like) and the
// controls: a name of only those is a row that shows nothing, and around a name they make presets that look alike
// (" Bus", "Bus" and "Bus "). The prepended concatenation marks (U+0600 and its kin) are drawn.

// The name without such characters at its ends. Inner ones stay, as a joiner inside an emoji sequence does, and so
// do a variation selector after a character, which picks its look (the emoji heart rather than the text one), and
// the tag characters that close an emoji tag sequence (the flags of England, Scotland and Wales). Text that is not
// valid UTF-8 counts as shown: U+FFFD stands in for it.
std::string_view TrimInvisibleEnds(std::string_view name);

inline bool ShowsNothing(std::string_view name) { return TrimInvisibleEnds(name).empty(); }
