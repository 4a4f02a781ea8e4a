// The scan of a word's raw bytes for what the run reads otherwise than it looks.
#include "analysis/traps.h"

#include "parser/literal_state.h"
#include "parser/numbers.h"

namespace vorn {

namespace {

// (A piece of carriage returns alone is what a CRLF line end leaves before a statement, which
// the carriage-return warning covers; an empty one, of a line with nothing else, joins nothing
// new.)
bool joinsNothing(std::string_view text, std::size_t begin, std::size_t end) {
    return text.substr(begin, end - begin).find_first_not_of('\r') == std::string_view::npos;
}

}  // namespace

bool isPartialNumber(std::string_view bytes, valtype type) {
    return (type == INT || type == DEC) && numberPrefixLength(bytes, type) < bytes.size();
}

std::size_t lineEndBefore(std::string_view text, std::size_t begin, std::size_t lineFeed) {
    while (lineFeed > begin && text[lineFeed - 1] == '\r') --lineFeed;
    return lineFeed;
}

void scanWord(std::string_view text, ByteRange range, WordTraps& traps) {
    traps.lineBreaks.clear();
    traps.joins.clear();
    traps.tabs.clear();
    traps.shieldedTabs.clear();
    LiteralState state;
    bool brokenLiteral = false;
    std::size_t literalStart = 0;
    std::size_t pieceStart = range.begin;  // where the word's piece on this line starts
    for (std::size_t at = range.begin; at < range.end; ++at) {
        const char byte = text[at];
        if (byte == '\n') {
            if (state.inString && !brokenLiteral) {
                brokenLiteral = true;
                traps.lineBreaks.push_back(at);
            } else if (!state.inString && !joinsNothing(text, pieceStart, at)) {
                traps.joins.push_back(lineEndBefore(text, pieceStart, at));
            }
            pieceStart = at + 1;
            continue;
        }
        const bool shielded = state.escaped;
        const bool wasInString = state.inString;
        state.take(byte);
        if (!wasInString && state.inString) {
            literalStart = at;
            brokenLiteral = false;  // each literal is told of once
        }
        // A tab right after a backslash is shielded, and still outside a literal.
        if (byte == '\t' && !state.inString) (shielded ? traps.shieldedTabs : traps.tabs).push_back(at);
    }
    traps.openLiteral = state.inString ? std::optional<std::size_t>(literalStart) : std::nullopt;
}

}  // namespace vorn
