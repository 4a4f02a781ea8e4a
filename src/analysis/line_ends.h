// CRLF line ends made LF, as the carriage returns' fix makes them and as a text fixed in pieces
// makes them where the run has ended.
#pragma once

#include <cstddef>
#include <string_view>

#include "parser/literal_state.h"

namespace vorn {

// CRLF line ends made LF: each carriage return right before a line feed, outside literals and
// unshielded, goes. Those that stay, counted in [from, to): a carriage return in a literal or
// after a backslash is text the run keeps, and a lone one ends no line.
struct CarriageReturnCounts {
    std::size_t removed = 0;
    std::size_t inLiterals = 0;
    std::size_t alone = 0;
};

// `removed` hears the place of each carriage return the fix takes out: a message needs the counts
// alone, and a tool that writes the edits need not hold them.
// `state` is the literal state at the text's start, and is left as it stands at its end.
template <class Removed>
CarriageReturnCounts lineEndsToLineFeeds(std::string_view text, std::size_t from, std::size_t to, const Removed& removed, LiteralState& state) {
    CarriageReturnCounts ends;
    bool beforeLineFeed = false;  // the run of carriage returns that holds this one ends a line
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == '\n' && at >= from) continue;  // dropped, as the run drops it
        // A shielded one is a byte of its word like any other: without it the shield would
        // fall on what follows.
        const bool inLiteral = at >= from && (state.inString || state.escaped);
        if (at >= from) state.take(byte);
        if (byte != '\r') continue;
        // A line end of several carriage returns (CR CR LF) is a line end too, made LF at once.
        if (at == 0 || text[at - 1] != '\r') {
            const std::size_t runEnd = text.find_first_not_of('\r', at);
            beforeLineFeed = runEnd != std::string_view::npos && text[runEnd] == '\n';
        }
        if (!inLiteral && beforeLineFeed) {
            ++ends.removed;
            removed(at);
        } else if (at >= from && at < to) {
            ++(inLiteral ? ends.inLiterals : ends.alone);
        }
    }
    return ends;
}

template <class Removed>
CarriageReturnCounts lineEndsToLineFeeds(std::string_view text, std::size_t from, std::size_t to, const Removed& removed) {
    LiteralState state;
    return lineEndsToLineFeeds(text, from, to, removed, state);
}

}  // namespace vorn
