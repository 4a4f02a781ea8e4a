// The classifier: keywords, numbers, booleans and strings, and the END after every statement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "parser/parser.h"
#include "support.h"

namespace vorn {
namespace {

// Checks how words become tokens by comparing classifyWord with tokens built by hand and with
// classifyWordPlainly, which must agree with it on every word tried here. The small builders make
// the expected tokens, and sameToken does the comparing. A table pins down chosen words, then
// generated words, from a few bytes to hundreds of thousands, look for a word on which the two
// readings differ. The last tests drive a Parser, where parseLines has to come before
// processLines, and look at the token list it gathers.
Token keyword(keywords which) {
    Token token;
    token.keyword = which;
    return token;
}

// The type is written twice, on the token and on its value, so both must be set for a hand-built
// token to be consistent. The alternative held by data follows from Literal, which is why the
// wrappers below fix their parameter types: a bare 5 passed with DEC would not arrive as a double.
template <class Literal>
Token literal(valtype type, Literal value) {
    Token token;
    token.keyword = VALUE;
    token.type = type;
    token.value.type = type;
    token.value.data = value;
    return token;
}

Token integer(std::int32_t value) { return literal(INT, value); }
Token decimal(double value) { return literal(DEC, value); }
Token text(std::string value) { return literal(STRING, std::move(value)); }
Token truth(bool value) { return literal(BOOL, value); }

struct WordCase {
    std::string word;
    Token token;
};

const double infinity = std::numeric_limits<double>::infinity();
// NaN is unequal to itself under ==, so the rows that expect it pass only if sameToken gives NaN a
// rule of its own.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The groups stand in order of precedence, and a word falls to the next when a reading fails. "5"
// is an integer, but "5abc" is not taken whole and becomes decimal 5. "1e999" overflows a double
// and falls back to integer 1, while "99999999999999999999e99999" fits neither and stays text. In
// the row with a NUL the literal is split because "\07" would be one octal escape, and the length
// 3 keeps the bytes after the NUL.
const std::vector<WordCase> wordCases = {
    // Keywords match whole words only, letter case included.
    {"fun", keyword(FUN)},
    {"print", keyword(PRINT)},
    {"return", keyword(RETURN)},
    {"exit", keyword(EXIT)},
    {"int", keyword(TYPE_INT)},
    {"{", keyword(OPEN_BRACE)},
    {"}", keyword(CLOSE_BRACE)},
    {"(", keyword(OPEN_PAREN)},
    {")", keyword(CLOSE_PAREN)},
    {"+", keyword(ADD)},
    {"-", keyword(SUBTRACT)},
    {"*", keyword(MULTIPLY)},
    {"/", keyword(DIVIDE)},
    {"Print", text("Print")},
    {"EXIT", text("EXIT")},
    {"\tprint", text("\tprint")},
    {"printx", text("printx")},
    {",", text(",")},
    // A word the integer conversion takes whole is an integer.
    {"5", integer(5)},
    {"-2", integer(-2)},
    {"007", integer(7)},
    {"+9", integer(9)},
    {"2147483647", integer(2147483647)},
    {"-2147483648", integer(std::numeric_limits<std::int32_t>::min())},
    {"\t5", integer(5)},
    {"0000000000000000000042", integer(42)},
    // Otherwise the decimal conversion, on the longest prefix it takes.
    {"3.14", decimal(3.14)},
    {"5abc", decimal(5)},
    {"1+2", decimal(1)},
    {"0x10", decimal(16)},
    {"1e5", decimal(100000)},
    {"1e", decimal(1)},
    {".5", decimal(0.5)},
    {"-.5", decimal(-0.5)},
    {"5.", decimal(5)},
    {"-0.0", decimal(-0.0)},
    {"2147483648", decimal(2147483648.0)},
    {"-2147483649", decimal(-2147483649.0)},
    {"0.1234567890123456789", decimal(0.1234567890123456789)},
    {"inf", decimal(infinity)},
    {"-INF", decimal(-infinity)},
    {"infinity", decimal(infinity)},
    {"information", decimal(infinity)},
    {"Infinite", decimal(infinity)},
    {"nan", decimal(notANumber)},
    {"NaN", decimal(notANumber)},
    {"nano", decimal(notANumber)},
    {std::string("5\0" "7", 3), decimal(5)},
    // Otherwise an integer prefix: the decimal reading is out of range.
    {"1e999", integer(1)},
    {"1e-400", integer(1)},
    {"-7e400x", integer(-7)},
    // Booleans, exactly.
    {"true", truth(true)},
    {"false", truth(false)},
    {"True", text("True")},
    {"FALSE", text("FALSE")},
    {"true1", text("true1")},
    // Strings lose their quotes only when they both begin and end with one.
    {"hello", text("hello")},
    {"x1", text("x1")},
    {"--5", text("--5")},
    {".", text(".")},
    {"e5", text("e5")},
    {"in", text("in")},
    {"\"5\"", text("5")},
    {"\"\"", text("")},
    {"\"", text("\"")},
    {"\"abc", text("\"abc")},
    {"abc\"", text("abc\"")},
    {"\"hello world\"", text("hello world")},
    {"\"a\\\"b\"", text("a\\\"b")},
    {"99999999999999999999e99999", text("99999999999999999999e99999")},
    {"", text("")},  // no word the splitter makes, but a caller's
};

TEST(Classifier, TurnsEachWordIntoItsToken) {
    for (const WordCase& row : wordCases) {
        SCOPED_TRACE(::testing::PrintToString(row.word));
        EXPECT_TRUE(testing::sameToken(toToken(classifyWord(row.word)), row.token));
        // Both readings are held to the same written-out token, so a mistake they share shows up
        // here, which the agreement tests further down could not notice.
        EXPECT_TRUE(testing::sameToken(toToken(classifyWordPlainly(row.word)), row.token));
    }
}

// The server classifies while other work may too: words that need the plain conversions, on
// two threads at once, each keep their own value.
TEST(Classifier, ClassifiesOnSeveralThreadsAtOnce) {
    // The counter comes in by reference and each thread gets its own, so the counting needs no
    // lock or atomic.
    const auto classifyMany = [](const std::string& word, double want, int& wrong) {
        for (int i = 0; i < 20000; ++i) {
            const TokenView token = classifyWord(word);
            // The type is tested first because std::get throws on the wrong alternative, and an
            // exception leaving a thread function ends the whole program.
            if (token.type != DEC || std::get<double>(token.data) != want) ++wrong;
        }
    };
    int wrongOne = 0;
    int wrongTwo = 0;
    // More significant digits than the quick reading keeps: each goes to strtod.
    std::thread one(classifyMany, "1.000000000000000000000000001", 1.0, std::ref(wrongOne));
    // std::thread copies its arguments, so std::ref is needed to reach the caller's counter. The
    // expected value is exactly 2.0 because the extra 2e-27 is far below the spacing of doubles
    // near 2.
    std::thread two(classifyMany, "2.000000000000000000000000002", 2.0, std::ref(wrongTwo));
    // Both joins must come before the counters are read, since joining is what makes the other
    // thread's writes visible here.
    one.join();
    two.join();
    EXPECT_EQ(wrongOne, 0);
    EXPECT_EQ(wrongTwo, 0);
}

TEST(Classifier, NumberTestsFollowThePlatformConversions) {
    struct Row {
        std::string word;
        bool integer;
        bool decimal;
    };
    // Both tests accept a prefix, so they do not tell which token a word becomes: "5abc" passes
    // both, yet classifies as a decimal. Leading white space is skipped, as in "\t5", but a space
    // after the sign, as in "- 5", leaves no number.
    const std::vector<Row> rows = {
        {"5", true, true},          {"5abc", true, true},      {".5", false, true},
        {"inf", false, true},       {"nano", false, true},     {"2147483648", false, true},
        {"-2147483649", false, true}, {"1e999", true, false},  {"1e-400", true, false},
        {"abc", false, false},      {"-", false, false},       {".", false, false},
        {"e5", false, false},       {"true", false, false},    {"\"5\"", false, false},
        {"\t5", true, true},        {"", false, false},        {"- 5", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(Parser::canInt(row.word), row.integer);
        EXPECT_EQ(Parser::canDec(row.word), row.decimal);
    }
}

// Words built to sit on every edge the shortcuts decide: signs, points, digit counts around
// the exact-division limit and the 32-bit range, exponents, hex, inf/nan, white space, NUL.
std::vector<std::string> numberLikeWords() {
    // The fixed seed repeats the same words on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(2024);
    // The NUL piece is built by count because a plain "\0" literal would convert to an empty
    // string.
    const std::vector<std::string> pieces = {
        "0", "1", "7", "9", "00", "12345678", "999999999999999", "2147483647", "2147483648",
        "4294967296", "9223372036854775808", ".", "..", "e", "E", "e+", "e-3", "e400", "e-400",
        "x", "0x", "0X1p3", "p", "e308", "e309", "e-307", "e-308", "e-320", "e-324", "e-329",
        "e-330", "e22", "e23", "e-22", "e-23", "e99999999999", "e-99999999999", "1234567890123456", "inf", "INFINITY", "nan", "nan(x_1)", "+", "-", "\t", "\r",
        "\v", " ", std::string(1, '\0'), "a", "\"", "\\", ",", "_", "\xff", "i", "n"};
    // The upper bound is inclusive, hence size() - 1.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 5);
    std::vector<std::string> words;
    for (int i = 0; i < 200000; ++i) {
        std::string word;
        for (int n = count(random); n > 0; --n) word += pieces[pick(random)];
        words.push_back(word);
    }
    std::uniform_int_distribution<std::uint64_t> digits;
    for (int i = 0; i < 100000; ++i) {
        // The shift runs from 0 to 63, which varies the length from about twenty digits down to
        // one and stays below the 64 bits where a shift is undefined.
        const std::string whole = std::to_string(digits(random) >> (i % 64));
        // The remainder can equal whole.size(), so the point may stand before the first digit or
        // after the last. At i = 62 one digit from 0 to 3 is left and point is 62 % 2 = 0, giving
        // a word such as ".3".
        const std::size_t point = static_cast<std::size_t>(i) % (whole.size() + 1);
        const std::string sign = i % 3 == 0 ? "-" : "";
        words.push_back(sign + whole.substr(0, point) + "." + whole.substr(point));
        words.push_back(whole);
        words.push_back(std::string(1, '-').append(whole));
    }
    return words;
}

TEST(Classifier, ShortcutsAgreeWithThePlainConversions) {
    for (const std::string& word : numberLikeWords()) {
        const Token fast = toToken(classifyWord(word));
        const Token plain = toToken(classifyWordPlainly(word));
        // ASSERT stops at the first difference, so one broken shortcut does not print a message
        // for each of up to 500,000 words.
        ASSERT_TRUE(testing::sameToken(fast, plain)) << ::testing::PrintToString(word);
    }
}

// Words far longer than any cap of the quick reading: 100,000 digits and more, exponents at
// and around the exponent cap, and long mantissas whose digits offset a huge exponent of
// either sign, so that only the plain conversions can tell what they are.
std::vector<std::string> longNumberWords() {
    std::mt19937_64 random(99);
    std::vector<std::string> words;
    const std::vector<long> exponents = {99999, 100000, 100001, 100399, 100400, 100401, 100402,
                                         100700, 100725, 100730, 200000, 99999999999};
    for (const std::size_t zeros : {std::size_t{100000}, std::size_t{100400}, std::size_t{100401}}) {
        const std::string run(zeros, '0');
        // With 100400 zeros and exponent 100400 the first word below is 1 followed by its zeros,
        // scaled back to exactly 1. Neighbouring exponents move the value by powers of ten, and
        // the words made only of zeros are zero whatever the exponent.
        for (const long exponent : exponents) {
            const std::string e = std::to_string(exponent);
            words.push_back("1" + run + "e-" + e);
            words.push_back("-1" + run + "e-" + e + "x");
            words.push_back("0." + run + "1e" + e);
            words.push_back("0." + run + "1e+" + e + ";");
            words.push_back("." + run + "7E" + e);
            words.push_back(run + "e" + e);
            words.push_back("1" + run + "." + run + "e-" + e);
        }
    }
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<long> offset(-400, 400);
    for (int i = 0; i < 40; ++i) {
        std::string mantissa(100000 + static_cast<std::size_t>(i) * 997, '0');
        for (char& byte : mantissa) byte = static_cast<char>('0' + digit(random));
        // A nonzero first digit makes the length of the mantissa its true magnitude, which the
        // exponent below relies on.
        mantissa[0] = static_cast<char>('1' + i % 9);
        const long size = static_cast<long>(mantissa.size());
        // The first word is about 10 to the power of minus offset, so offsets from -400 to 400
        // reach past both ends of the double range.
        const std::string shifted = std::to_string(size + offset(random));
        words.push_back(mantissa + "e-" + shifted);
        words.push_back("0." + mantissa + "e" + shifted);
        // Only 20 digits stand before the point here, so the exponent takes the value far below
        // the smallest double. The integer prefix does not fit 32 bits either, which leaves text.
        words.push_back("-" + mantissa.substr(0, 20) + "." + mantissa + "e-" + shifted);
    }
    return words;
}

TEST(Classifier, ShortcutsAgreeOnWordsLongerThanEveryCap) {
    for (const std::string& word : longNumberWords()) {
        const Token fast = toToken(classifyWord(word));
        const Token plain = toToken(classifyWordPlainly(word));
        // Only the start of the word and its size are printed, as these words run past 100,000
        // bytes.
        ASSERT_TRUE(testing::sameToken(fast, plain)) << word.substr(0, 40) << "... of " << word.size() << " bytes";
    }
    // The two words that showed the fault: an ordinary 1 and an ordinary decimal 1.
    EXPECT_TRUE(testing::sameToken(toToken(classifyWord("1" + std::string(100400, '0') + "e-100400")),
                                   decimal(1)));
    // The 1 stands at decimal place 100401, so the exponent 100401 brings it back to exactly 1.
    EXPECT_TRUE(testing::sameToken(
        toToken(classifyWord("0." + std::string(100400, '0') + "1e100401")), decimal(1)));
}

TEST(Classifier, EveryStatementEndsInOneEnd) {
    Parser parser;
    // The second semicolon closes an empty statement, which still gets its END, and the final c
    // gets one without any semicolon.
    parser.parseLines("print x;;a b c", Logger{});
    parser.processLines();
    const std::vector<Token> expected = {keyword(PRINT), text("x"), keyword(END), keyword(END),
                                         text("a"),      text("b"), text("c"),    keyword(END)};
    // The loop indexes both lists by the expected size, so a shorter token list has to stop the
    // test here.
    ASSERT_EQ(parser.tokens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(testing::sameToken(parser.tokens[i], expected[i])) << "token " << i;
    }
}

TEST(Classifier, GetTokensGivesIndependentCopies) {
    Parser parser;
    EXPECT_TRUE(parser.getTokens().empty());
    parser.parseLines("print \"a\";", Logger{});
    parser.processLines();
    std::vector<Token> first = parser.getTokens();
    const std::vector<Token> second = parser.getTokens();
    // Index 1 is the string, after the PRINT token. Changing it must reach neither the other copy
    // nor the parser's own list.
    std::get<std::string>(first[1].value.data) = "changed";
    EXPECT_EQ(std::get<std::string>(second[1].value.data), "a");
    EXPECT_EQ(std::get<std::string>(parser.tokens[1].value.data), "a");
}

TEST(Classifier, ProcessLinesAppendsToTheTokenList) {
    Parser parser;
    parser.parseLines("a;", Logger{});
    parser.processLines();
    // The second call reads the same text again and clears nothing, so "a" and its END are there
    // twice, four tokens in all.
    parser.processLines();
    EXPECT_EQ(parser.tokens.size(), 4u);
}

}  // namespace
}  // namespace vorn
