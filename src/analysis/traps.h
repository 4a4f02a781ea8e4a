// What the analysis looks for inside words, shared by the pass that finds the traps and the
// code that makes their diagnostics whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/lookalikes.h"

namespace vorn {

// Whether print or exit reads only a prefix of the operand as a number.
bool isPartialNumber(std::string_view bytes, valtype type);

// The position of the first byte past ASCII at or after `from`, or the text's size.
std::size_t nextHighByte(std::string_view text, std::size_t from);

// The keyword or the whole number `bytes` would be were its lookalike letters and digits the
// ASCII ones they look like (`prіnt`, Cyrillic і; `５`); nullopt when it is none, or has no such
// character.
std::optional<std::string> codeLookingLike(std::string_view bytes);

// Whether `bytes` is a keyword but for the combining marks on its letters (`print` U+0301).
bool isMarkedKeyword(std::string_view bytes);

// Where the line that holds [begin, lineFeed) ends, before the carriage returns of a CRLF.
std::size_t lineEndBefore(std::string_view text, std::size_t begin, std::size_t lineFeed);

// The most characters of a word told one by one: the last told stands for the rest too, which
// are told once it is fixed, so that a report has a bounded number of findings a word.
constexpr std::size_t charactersToldAWord = 16;

// What a word's raw bytes hold that the run reads otherwise than they look.
struct WordTraps {
    std::vector<std::size_t> lineBreaks;     // the first line feed in each literal that one breaks
    std::vector<std::size_t> joins;          // the line ends that join its pieces
    std::vector<std::size_t> tabs;           // its tabs outside literals, unshielded
    std::vector<std::size_t> shieldedTabs;   // its tabs right after a backslash, outside literals
    std::optional<std::size_t> openLiteral;  // the start of a literal still open at its end
    // Characters that look like code outside literals (spaces, quotes, semicolons), that show as
    // nothing there, or that turn the order of a line anywhere; a run of spaces, of invisible
    // characters or of direction controls is one entry.
    struct Character {
        std::size_t at;
        std::size_t length;
        const Lookalike* lookalike;
    };
    std::vector<Character> characters;
    // Every lookalike quote in the word, in a literal or shielded too: a quote's fix pairs it
    // with the next one or the one before, wherever they stand.
    std::vector<std::size_t> lookalikeQuotes;
    // The keyword or number the word would be but for lookalike letters and digits, as `prіnt`
    // (Cyrillic і) or `−1` (U+2212 MINUS SIGN).
    std::optional<std::string> codeLookalike;
    // Whether it is a keyword but for the combining marks on its letters.
    bool markedKeyword = false;
};

// Scans the word at `range` into `traps`, which it empties first (the pass keeps one, so
// that its lists are made once).
void scanWord(std::string_view text, ByteRange range, WordTraps& traps);

}  // namespace vorn
