// Tokens: what a word of the program is, and the typed literal it may carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vorn {

// What a token is. The numbers are fixed; the gaps are unused.
enum keywords : std::int32_t {
    // Types.
    TYPE_INT = 3,
    // Functions.
    FUN = 7,
    RETURN = 8,
    // Punctuation.
    OPEN_PAREN = 9,
    CLOSE_PAREN = 10,
    OPEN_BRACE = 11,
    CLOSE_BRACE = 12,
    // Arithmetic.
    ADD = 17,
    SUBTRACT = 18,
    MULTIPLY = 19,
    DIVIDE = 20,
    // Statements.
    PRINT = 29,
    EXIT = 31,
    // A literal, and the end of a statement.
    VALUE = 32,
    END = 33,
};

// The kind of a literal; the first four equal the position of their alternative in Value::data.
enum valtype : std::int32_t {
    INT = 0,
    DEC = 1,
    STRING = 2,
    BOOL = 3,
    NONE = 4,
};

// A typed literal. `data` starts as the integer 0; `type` starts as NONE until a literal is stored.
struct Value {
    valtype type = NONE;
    std::variant<std::int32_t, double, std::string, bool> data;
};

// One token. A new token is an end-of-statement token with no literal: its maker sets `keyword`.
struct Token {
    keywords keyword = END;
    Value value;
    valtype type = NONE;
};

// A token whose string literal points into text that outlives it (the program, or a Token).
// It carries the same facts as Token without owning or copying any bytes.
struct TokenView {
    keywords keyword = END;
    valtype type = NONE;
    std::variant<std::int32_t, double, std::string_view, bool> data;
};

// A view of `token`; valid while `token` lives unchanged.
TokenView viewOf(const Token& token);

// An owning token with the same keyword, kind and literal as `view`.
Token toToken(const TokenView& view);

}  // namespace vorn
