// The splitter: where statements end, what separates words, and how literals and the
// backslash shield bytes; and the debug trace it writes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "parser.h"

namespace vorn {
namespace {

using Statements = std::vector<std::vector<std::string>>;

Statements split(const std::string& text) {
    Parser parser;
    parser.parseLines(text, Logger{});
    return parser.lines;
}

struct SplitCase {
    std::string text;
    Statements statements;
};

const std::vector<SplitCase> splitCases = {
    {"", {}},
    {"   ", {}},
    {"print 5;", {{"print", "5"}}},
    {"print(5);", {{"print", "(", "5", ")"}}},
    {"print \"hello world\";", {{"print", "\"hello world\""}}},
    {"print(\"x, y\");", {{"print", "(", "\"x, y\"", ")"}}},
    {"1 + 2;", {{"1", "+", "2"}}},
    {"1+2;", {{"1+2"}}},
    {"fun main() { print 1; }", {{"fun", "main", "(", ")", "{", "print", "1"}, {"}"}}},
    {"print 5; exit 0;", {{"print", "5"}, {"exit", "0"}}},
    {"a,b", {{"a", ",", "b"}}},
    {"print 5 ;  ", {{"print", "5"}}},
    {";;", {{}, {}}},
    {";print 5;", {{}, {"print", "5"}}},
    {"print 5;;", {{"print", "5"}, {}}},
    {"x  ,  y;", {{"x", ",", "y"}}},
    {"say\"hi there\"now;", {{"say\"hi there\"now"}}},
    {"print \"a;b\";exit 0;", {{"print", "\"a;b\""}, {"exit", "0"}}},
    {"print \"abc; exit 1;", {{"print", "\"abc; exit 1;"}}},
    {"print \\;x;", {{"print", "\\;x"}}},
    {"print \"a\\\"b\";", {{"print", "\"a\\\"b\""}}},
    {"print \\\"a b\\\";", {{"print", "\\\"a", "b\\\""}}},
    {"print \\\\;", {{"print", "\\\\"}}},
    {"abc\\", {{"abc\\"}}},
    {"print\t5;", {{"print\t5"}}},
    {"print 5;\rprint 6;\r", {{"print", "5"}, {"\rprint", "6"}, {"\r"}}},
    {"a\nb;", {{"ab"}}},
    {"\"a\nb\";", {{"\"a\nb\""}}},
    {"a\\\nb;", {{"a\\\nb"}}},
    {"a\n;\nb\n", {{"a"}, {"b"}}},
    {"x\n \ny;", {{"x", "y"}}},
    {"print 5print 6;", {{"print", "5print", "6"}}},
    {"\"{(;)}\" {(;)}", {{"\"{(;)}\"", "{", "("}, {")", "}"}}},
    {std::string("a\0b c;", 6), {{std::string("a\0b", 3), "c"}}},
    {"\xc3\xa9t\xc3\xa9 \xff;", {{"\xc3\xa9t\xc3\xa9", "\xff"}}},
};

TEST(Splitter, SplitsTextIntoStatementsOfWords) {
    for (const SplitCase& row : splitCases) {
        SCOPED_TRACE(::testing::PrintToString(row.text));
        EXPECT_EQ(split(row.text), row.statements);
    }
}

TEST(Splitter, SecondCallReplacesStatementsAndKeepsTokens) {
    Parser parser;
    parser.parseLines("print 1; print 2;", Logger{});
    parser.processLines();
    const std::size_t tokenCount = parser.tokens.size();
    parser.parseLines("exit 3;", Logger{});
    EXPECT_EQ(parser.lines, (Statements{{"exit", "3"}}));
    EXPECT_EQ(parser.tokens.size(), tokenCount);
}

struct TraceCase {
    std::string text;
    std::string trace;
};

TEST(Splitter, DebugTraceListsEveryStatement) {
    const std::vector<TraceCase> cases = {
        {"print 5; exit 0;",
         "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: print, 5, \nexit, 0, \n\n"},
        {"", "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: \n"},
        {";x", "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: \nx, \n\n"},
    };
    for (const TraceCase& row : cases) {
        SCOPED_TRACE(row.text);
        Logger log;
        log.toggleDebugPrint();
        const testing::Outcome outcome = testing::capture([&] {
            Parser parser;
            parser.parseLines(row.text, log);
        });
        EXPECT_EQ(outcome.output, row.trace);
        // The log holds the same three messages, whether or not they were printed.
        EXPECT_EQ(logList, row.trace);
    }
}

TEST(Splitter, DumpHoldsHugeWordsWhole) {
    std::string word(3 << 20, 'w');
    for (std::size_t i = 0; i < word.size(); i += 4099) word[i] = static_cast<char>('a' + i % 26);
    testing::CapturedConsole console;
    Parser parser;
    parser.describeLines("print " + word + ";", Logger{});
    EXPECT_EQ(logList, "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: print, " + word +
                           ", \n\n");
}

// The dump is written through a buffer of 16 KiB: statements whose dump ends just before, at
// and just after its edge, alone or after others, must reach the log byte for byte.
TEST(Splitter, DumpIsExactAroundItsBufferEdges) {
    constexpr std::size_t edge = 16 * 1024;
    for (std::size_t length = edge - 6; length <= edge + 3; ++length) {
        for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            const std::string word(length - 5 * before, 'w');
            std::string text;
            std::string dump;
            for (std::size_t i = 0; i < before; ++i) {
                text += "ab;";
                dump += "ab, \n";
            }
            text += word + ";;" + word + " x;";
            dump += word + ", \n\n" + word + ", x, \n";
            SCOPED_TRACE(::testing::Message() << "word of " << word.size() << " after " << before);
            const std::string want = "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: " + dump + "\n";
            testing::CapturedConsole console;
            Parser parser;
            parser.describeLines(text, Logger{});
            EXPECT_EQ(logList, want);
            logList.clear();
            std::string held;
            parser.streamTokens(text, TokenDetail::operands, Logger{}, held,
                                [](std::span<const TokenView>) { return true; });
            EXPECT_EQ(logList, want);
            logList.clear();
            parser.parseLines(text, Logger{});
            EXPECT_EQ(logList, want);
        }
    }
}

TEST(Splitter, TraceIsSilentWithoutDebugPrinting) {
    const testing::Outcome outcome = testing::capture([] {
        Parser parser;
        parser.parseLines("print 5;", Logger{});
    });
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(logList, "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: print, 5, \n\n");
}

// The run's single-pass path must see exactly what parseLines and processLines make.
std::string randomProgram(std::mt19937& random, std::size_t length) {
    static const std::string alphabet = "ab5.e-+;;,{}()  \"\"\\\n\r\t0x9ifn";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(Splitter, StreamingPathMatchesTheStatementList) {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (const SplitCase& row : splitCases) texts.push_back(row.text);
    for (int i = 0; i < 2000; ++i) texts.push_back(randomProgram(random, i % 97));

    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        testing::CapturedConsole console;
        Parser staged;
        staged.parseLines(text, Logger{});
        staged.processLines();
        const std::string stagedLog = logList;
        logList.clear();

        Parser streamed;
        const std::size_t count = streamed.describeLines(text, Logger{});
        EXPECT_EQ(logList, stagedLog);
        EXPECT_EQ(count, staged.tokens.size());

        std::vector<Token> tokens;
        streamed.streamTokens(text, TokenDetail::every, [&tokens](std::span<const TokenView> batch) {
            for (const TokenView& token : batch) tokens.push_back(toToken(token));
            return true;
        });
        ASSERT_EQ(tokens.size(), staged.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_TRUE(testing::sameToken(tokens[i], staged.tokens[i])) << "token " << i;
        }

        // The single pass gives the same count, dump and tokens.
        logList.clear();
        std::string held;
        std::vector<Token> fused;
        EXPECT_EQ(streamed.streamTokens(text, TokenDetail::every, Logger{}, held,
                                        [&fused](std::span<const TokenView> batch) {
                                            for (const TokenView& token : batch) fused.push_back(toToken(token));
                                            return true;
                                        }),
                  count);
        EXPECT_EQ(logList, stagedLog);
        ASSERT_EQ(fused.size(), tokens.size());
        for (std::size_t i = 0; i < fused.size(); ++i) {
            EXPECT_TRUE(testing::sameToken(fused[i], tokens[i])) << "token " << i;
        }
    }
}

}  // namespace
}  // namespace vorn
