// Where the first statement of joined lines ends: what an interactive session waits for
// before it runs what was typed.
#pragma once

#include <cstddef>
#include <string_view>

#include "parser/literal_state.h"

namespace vorn {

// The position after the first semicolon of joined lines that ends a statement (outside
// literals and unshielded), or npos when no statement is complete yet.
inline std::size_t findStatementEnd(std::string_view text) {
    LiteralState state;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state.take(text[i]) && text[i] == ';') return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace vorn
