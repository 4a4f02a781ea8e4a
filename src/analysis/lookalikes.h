// Characters that look like code and are not, or show as nothing: the table made from the
// Unicode data (unicode_tables.py), and the look-up of one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

enum class LookalikeKind : std::uint8_t {
    space,      // a Unicode space, which separates nothing
    quote,      // looks like ", and opens no literal
    semicolon,  // looks like ;, and ends no statement
    letter,     // looks like a letter of print or exit
    invisible,  // shows as nothing: a zero-width space, a joiner, a soft hyphen, a mark
    direction,  // turns the order in which a line is shown
};

struct Lookalike {
    char32_t code;
    LookalikeKind kind;
    std::string_view ascii;  // what it looks like, for the first four kinds
    std::string_view name;   // its Unicode name
};

// The character's entry, or nullptr for one that is what it looks like.
const Lookalike* lookalikeOf(char32_t code);

// The whole table, in the order of the code points.
std::span<const Lookalike> lookalikes();

}  // namespace vorn
