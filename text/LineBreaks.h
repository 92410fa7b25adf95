#pragma once

// Where Japanese text may be broken across lines. The display's own text layout breaks
// by the general Unicode rules, which allow a break between a number and its counter
// ("3" / "回") or inside a word written in kana and kanji; a reader expects such a unit
// to stay on one line, and no line to start with a closing bracket or "。".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::text {

// The byte offsets (in the UTF-8 text, each above 0 and below its size) where a line
// may start, by ICU's line break iterator for Japanese phrases ("ja@lw=phrase"), with
// no break between a digit and a letter, kana or kanji after it.
std::vector<std::size_t> JapaneseLineBreaks(std::string_view utf8);

// The text with a word joiner (U+2060, invisible) between two characters wherever a
// line may not break there by JapaneseLineBreaks but a general layout could break: next
// to a wide or half-width character, or after a digit. Explicit line breaks and blanks
// stay as they are. A text layout that honours the word joiner (Qt's does) then breaks
// the text only where Japanese rules allow.
std::string WithJapaneseLineBreaks(std::string_view utf8);

// U+2060 in UTF-8.
inline constexpr std::string_view kWordJoiner = "\u2060";

} // namespace zeruba::text
