// The table of lookalike and invisible characters, searched by code point.
#include "analysis/lookalikes.h"

#include <algorithm>
#include <array>

namespace vorn {

namespace {

// The build proves this static array strictly ascending, which the binary search relies on, and
// callers get pointers into it, not copies.
constexpr Lookalike table[] = {
#include "analysis/unicode_tables.inc"
};

constexpr bool sorted() {
    for (std::size_t i = 1; i < std::size(table); ++i) {
        // Equal neighbours fail too, so a code point has one entry.
        if (table[i - 1].code >= table[i].code) return false;
    }
    return true;
}
static_assert(sorted(), "the table is in the order of its code points");

}  // namespace

std::span<const Lookalike> lookalikes() { return table; }

const Lookalike* lookalikeOf(char32_t code) {
    // ASCII skips the search, so an entry below 0x80 would never be found.
    if (code < 0x80) return nullptr;
    const auto found = std::lower_bound(std::begin(table), std::end(table), code,
                                        [](const Lookalike& entry, char32_t at) { return entry.code < at; });
    // The search may stop at a later character's entry or at the end, which must not be read.
    return found != std::end(table) && found->code == code ? &*found : nullptr;
}

}  // namespace vorn
