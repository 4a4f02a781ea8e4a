// How the tools show a program's text in messages, source lines, hovers and labels: nothing a
// terminal or an editor would act on or hide passes raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/utf8.h"

namespace vorn {

// How a backslash shows: as itself in the program's own words, doubled where text that the
// run writes is shown, so that a tab (\t) and the two characters \ and t differ.
enum class Backslash { asItself, doubled };

// Whether a byte is printable ASCII that shows as itself, in one column: what escapedForm leaves
// as it is, told without decoding, since most of what is shown is that.
constexpr bool showsAsItself(char byte, Backslash backslash = Backslash::asItself) {
    return byte >= 0x20 && byte < 0x7F && (byte != '\\' || backslash != Backslash::doubled);
}

// The form a character takes when shown, written into `room`, or an empty view when it shows
// as itself: \t, \r, \n and \e; other C0 bytes, DEL and bytes that are no UTF-8 as \xHH; C1
// controls, Unicode spaces and characters that show as nothing or turn the order of a line
// (zero-width spaces and joiners, the byte-order mark, direction controls) as <U+XXXX>.
std::string_view escapedForm(const DecodedChar& decoded, char (&room)[12], Backslash backslash = Backslash::asItself);

// The columns a terminal gives a character, from the Unicode data (character_widths.py): none
// for a mark that combines with the one before or one that shows as nothing, two for a wide or
// fullwidth one, else one.
std::size_t columnsOfCharacter(char32_t code);

// Appends `text` as shown.
void appendVisible(std::string& to, std::string_view text, Backslash backslash = Backslash::asItself);

// `text` as shown; with more than `limit` characters, the first `limit` and "…".
std::string shownText(std::string_view text, std::size_t limit = std::string_view::npos,
                      Backslash backslash = Backslash::asItself);

}  // namespace vorn
