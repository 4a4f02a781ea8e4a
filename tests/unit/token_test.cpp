// Tokens are plain values: a default one is the integer zero of no kind, and a view of one
// round-trips to the token it was made from.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "token.h"

namespace vorn {
namespace {

// Sets the kind on both the token and its value, as they are separate fields that the tests below
// check one by one.
Token stringToken(std::string text) {
    Token token;
    token.keyword = VALUE;
    token.type = STRING;
    token.value.type = STRING;
    token.value.data = std::move(text);
    return token;
}

TEST(Token, DefaultHoldsTheIntegerZeroAndNoKind) {
    const Token token;
    EXPECT_EQ(token.type, NONE);
    // Stops the test here on another alternative, since std::get would then throw.
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(token.value.data));
    EXPECT_EQ(std::get<std::int32_t>(token.value.data), 0);
}

TEST(Token, ViewRoundTripKeepsTheLiteral) {
    const Token original = stringToken("abc");
    const TokenView view = viewOf(original);
    // Compares addresses, not characters: the view points into the original's text, so the
    // original must outlive it and stay unchanged while the view is used.
    EXPECT_EQ(std::get<std::string_view>(view.data).data(),
              std::get<std::string>(original.value.data).data());
    const Token back = toToken(view);
    EXPECT_EQ(back.keyword, VALUE);
    EXPECT_EQ(back.value.type, STRING);
    EXPECT_EQ(std::get<std::string>(back.value.data), "abc");
}

}  // namespace
}  // namespace vorn
