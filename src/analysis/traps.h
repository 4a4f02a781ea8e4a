// What the analysis looks for inside words, shared by the pass that finds the traps and the
// code that makes their diagnostics whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace vorn {

// Whether print or exit reads only a prefix of the operand as a number.
bool isPartialNumber(std::string_view bytes, valtype type);

// Where the line that holds [begin, lineFeed) ends, before the carriage returns of a CRLF.
std::size_t lineEndBefore(std::string_view text, std::size_t begin, std::size_t lineFeed);

// What a word's raw bytes hold that the run reads otherwise than they look.
struct WordTraps {
    std::vector<std::size_t> lineBreaks;     // the first line feed in each literal that one breaks
    std::vector<std::size_t> joins;          // the line ends that join its pieces
    std::vector<std::size_t> tabs;           // its tabs outside literals, unshielded
    std::vector<std::size_t> shieldedTabs;   // its tabs right after a backslash, outside literals
    std::optional<std::size_t> openLiteral;  // the start of a literal still open at its end
};

// Scans the word at `range` into `traps`, which it empties first (the pass keeps one, so
// that its lists are made once).
void scanWord(std::string_view text, ByteRange range, WordTraps& traps);

}  // namespace vorn
