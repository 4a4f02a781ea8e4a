// The table of lookalike and invisible characters, searched by code point: the two generated
// tables merged at compile time, with an index by block of 256 code points.
#include "analysis/lookalikes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vorn {

namespace {

// The properties' table (spaces, invisible characters, direction controls), which wins where a
// character is in both.
constexpr Lookalike propertyTable[] = {
#include "analysis/unicode_tables.inc"
};

// The generated file keeps its rows and its ranges under separate #ifdef guards, so defining this
// macro alone expands only the rows. The kind is a bare word there and must name a LookalikeKind
// enumerator.
#define VORN_LOOKALIKE(code, kind, ascii, name) {code, LookalikeKind::kind, ascii, name},
constexpr Lookalike securityTable[] = {
#include "analysis/lookalike_tables.inc"
};
#undef VORN_LOOKALIKE

struct CodeRange {
    char32_t first, last;
};
// The same generated file is read a second time, now for its ranges alone.
#define VORN_COMBINING_MARKS(first, last) {first, last},
constexpr CodeRange combiningMarks[] = {
#include "analysis/lookalike_tables.inc"
};
#undef VORN_COMBINING_MARKS

template <std::size_t N>
constexpr bool sorted(const Lookalike (&entries)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        // Equal neighbours fail too: merge() and mergedSize() rely on a code point standing at
        // most once in each table.
        if (entries[i - 1].code >= entries[i].code) return false;
    }
    return true;
}
static_assert(sorted(propertyTable) && sorted(securityTable), "each table is in the order of its code points");

// The characters of both tables, each once.
constexpr std::size_t mergedSize() {
    std::size_t size = std::size(propertyTable) + std::size(securityTable);
    for (std::size_t a = 0, b = 0; a < std::size(propertyTable) && b < std::size(securityTable);) {
        // A shared code point is counted off once: only `a` moves on a tie, and `b` follows on the
        // next pass. This must agree with merge(), whose array has exactly this size.
        if (propertyTable[a].code == securityTable[b].code) --size;
        if (propertyTable[a].code <= securityTable[b].code) {
            ++a;
        } else {
            ++b;
        }
    }
    return size;
}

constexpr auto merge() {
    std::array<Lookalike, mergedSize()> merged{};
    std::size_t a = 0, b = 0, out = 0;
    while (a < std::size(propertyTable) || b < std::size(securityTable)) {
        if (b == std::size(securityTable) || (a < std::size(propertyTable) && propertyTable[a].code <= securityTable[b].code)) {
            // On a tie the security table's entry is skipped, so the property table's entry is the
            // one kept.
            if (b < std::size(securityTable) && securityTable[b].code == propertyTable[a].code) ++b;
            merged[out++] = propertyTable[a++];
        } else {
            merged[out++] = securityTable[b++];
        }
    }
    return merged;
}

constexpr auto table = merge();

// blockStart[b] is the first entry at or past code point b * 256.
constexpr std::size_t blocks = 0x110000 / 256;
// The extra last element is the table's size, so block b's entries are always [start[b], start[b +
// 1]), an empty range where the block has none.
constexpr auto makeBlockStart() {
    std::array<std::uint16_t, blocks + 1> start{};
    std::size_t entry = 0;
    for (std::size_t block = 0; block <= blocks; ++block) {
        while (entry < table.size() && table[entry].code < block * 256) ++entry;
        start[block] = static_cast<std::uint16_t>(entry);
    }
    return start;
}
static_assert(table.size() < 0xFFFF, "an entry's place fits the index");
constexpr auto blockStart = makeBlockStart();

}  // namespace

std::span<const Lookalike> lookalikes() { return table; }

const Lookalike* lookalikeOf(char32_t code) {
    if (code < 0x80 && code != 0x0B && code != 0x0C) return nullptr;
    // Past this bound `code / 256 + 1` would index beyond blockStart.
    if (code >= 0x110000) return nullptr;
    // For 0x2800 the block is 40, so only entries from blockStart[40] up to blockStart[41] are
    // searched.
    const Lookalike* first = table.data() + blockStart[code / 256];
    const Lookalike* last = table.data() + blockStart[code / 256 + 1];
    const Lookalike* found = std::lower_bound(first, last, code, [](const Lookalike& entry, char32_t at) { return entry.code < at; });
    return found != last && found->code == code ? found : nullptr;
}

bool isCombiningMark(char32_t code) {
    // `at < last + 1` means `at <= last`, so this finds the first range that ends at or after the
    // code point. The ranges must be ascending and disjoint, as the generator writes them. Given
    // 0x0300-0x036F and then 0x0483-0x0489, 0x0370 finds the second, whose first is greater, so
    // the answer is false.
    const auto found = std::upper_bound(std::begin(combiningMarks), std::end(combiningMarks), code,
                                        [](char32_t at, const CodeRange& range) { return at < range.last + 1; });
    return found != std::end(combiningMarks) && found->first <= code;
}

}  // namespace vorn
