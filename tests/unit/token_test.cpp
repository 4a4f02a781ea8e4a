// Tokens are plain values: copies own their text and keep the literal's alternative.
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

TEST(Token, CopyOwnsItsText) {
    const Token original = stringToken("hello");
    Token copy = original;
    // Writes through the copy: if the two shared their text, the original would now read "changed"
    // as well.
    std::get<std::string>(copy.value.data) = "changed";
    EXPECT_EQ(std::get<std::string>(original.value.data), "hello");
}

TEST(Token, CopyKeepsTheAlternative) {
    Token truth;
    truth.keyword = VALUE;
    truth.type = BOOL;
    truth.value.data = true;
    Token five;
    five.keyword = VALUE;
    five.type = DEC;
    five.value.data = 5.0;

    const Token truthCopy = truth;
    const Token fiveCopy = five;
    EXPECT_TRUE(std::holds_alternative<bool>(truthCopy.value.data));
    EXPECT_TRUE(std::holds_alternative<double>(fiveCopy.value.data));
}

TEST(Token, AssignmentReplacesEveryField) {
    // Starts out holding an integer, so the assignment must switch the variant to a string as well
    // as replace both kinds.
    Token target;
    target.keyword = VALUE;
    target.type = INT;
    target.value.type = INT;
    target.value.data = 7;
    target = stringToken("text");
    EXPECT_EQ(target.keyword, VALUE);
    EXPECT_EQ(target.type, STRING);
    EXPECT_EQ(target.value.type, STRING);
    EXPECT_EQ(std::get<std::string>(target.value.data), "text");
}

TEST(Token, MoveTakesTheWholeText) {
    // A thousand characters are too many for a string's inline buffer in the common libraries, so
    // the move involves heap storage. The source is not read afterwards, as its text is then
    // unspecified.
    const std::string longText(1000, 'x');
    Token source = stringToken(longText);
    const Token moved = std::move(source);
    EXPECT_EQ(std::get<std::string>(moved.value.data), longText);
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
