// Characters that look like code and are not, or show as nothing: the tables made from the
// Unicode data (unicode_tables.py) and its security data (generate_lookalikes.cpp), and the
// look-up of one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

enum class LookalikeKind : std::uint8_t {
    space,      // a Unicode space, which separates nothing
    quote,      // looks like ", and opens no literal
    semicolon,  // looks like ;, and ends no statement
    letter,     // looks like a letter of a keyword: print, exit, fun, return, int
    invisible,  // shows as nothing: a zero-width space, a joiner, a soft hyphen, a mark
    direction,  // turns the order in which a line is shown
    digit,        // looks like a digit, a sign or a point: of a number, or a sign that is a keyword
    punctuation,  // looks like ( ) { } or , and is no word of its own
    backslash,    // looks like \, and shields nothing
    variation,    // a variation selector: shows as nothing after a letter, which has no variants
};

struct Lookalike {
    char32_t code;
    LookalikeKind kind;
    std::string_view ascii;  // what it looks like; empty for invisible, direction and variation
    std::string_view name;   // its Unicode name
};

// The character's entry, or nullptr for one that is what it looks like.
const Lookalike* lookalikeOf(char32_t code);

// The whole table, in the order of the code points.
std::span<const Lookalike> lookalikes();

// Whether the character is a combining mark (a nonspacing or enclosing one), which shows on the
// letter before it.
bool isCombiningMark(char32_t code);

}  // namespace vorn
