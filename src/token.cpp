// Conversions between owning tokens and the views the streaming run passes around.
#include "token.h"

#include <type_traits>

namespace vorn {

// The kind comes from `token.type` alone; `token.value.type` is not carried into the view.
TokenView viewOf(const Token& token) {
    TokenView view{token.keyword, token.type, {}};
    std::visit([&view](const auto& literal) {
        using Literal = std::decay_t<decltype(literal)>;
        if constexpr (std::is_same_v<Literal, std::string>) {
            view.data = std::string_view(literal);
        } else {
            // The other alternatives have the same type on both sides, so the variant's index is
            // kept: `true` stays a bool at 3.
            view.data = literal;
        }
    }, token.value.data);
    return view;
}

Token toToken(const TokenView& view) {
    Token token;
    token.keyword = view.keyword;
    token.type = view.type;
    // Any other keyword leaves `value.type` at NONE, though its data is still copied below.
    if (view.keyword == VALUE) token.value.type = view.type;
    std::visit([&token](const auto& literal) {
        using Literal = std::decay_t<decltype(literal)>;
        if constexpr (std::is_same_v<Literal, std::string_view>) {
            // Copies the bytes, so the token outlives the viewed text.
            token.value.data = std::string(literal);
        } else {
            token.value.data = literal;
        }
    }, view.data);
    return token;
}

}  // namespace vorn
