// The splitter: where statements end, what separates words, and how literals and the
// backslash shield bytes; and the debug trace it writes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "parser/parser.h"
#include "parser/splitter_plain.h"
#include "platform/source_file.h"
#include "parser/splitter.h"

namespace vorn {
namespace {

using Statements = std::vector<std::vector<std::string>>;

// Takes the text as joined lines and hands back a copy of the parser's statements, with no tokens
// made.
Statements split(const std::string& text) {
    Parser parser;
    parser.parseLines(text, Logger{});
    return parser.lines;
}

// One row of the table: a text and the statements it must split into, an empty inner list standing
// for a statement without words.
struct SplitCase {
    std::string text;
    Statements statements;
};

// What the rows pin down: only a space parts words, so a tab or carriage return stays inside one;
// brackets, braces and commas are words of their own; a ';' ends a statement even when it is
// empty, while text after the last ';' makes one only if it holds a word. A line feed vanishes
// outside literals ("a\nb;" gives "ab") but stays in a literal or after a backslash.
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

// Holds both splitters to the same table, which is what lets the later tests take splitPlainly as
// their reference on texts nobody wrote an answer for.
TEST(Splitter, SplitsTextIntoStatementsOfWords) {
    for (const SplitCase& row : splitCases) {
        SCOPED_TRACE(::testing::PrintToString(row.text));
        EXPECT_EQ(split(row.text), row.statements);
        EXPECT_EQ(splitPlainly(row.text), row.statements);
    }
}

// parseLines starts `lines` afresh but leaves `tokens` alone, so a caller that uses one Parser
// twice still has the first text's tokens until processLines is called again.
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

// In the dump each word is followed by ", " and each statement by a line feed, and the message
// adds one more. So ";x" gives a bare line feed for its empty statement, then "x, " and two line
// feeds, and an empty text gives just the message's own.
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
        // A fresh Logger does not print debug messages, so one toggle turns them on.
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
    // Marks the word at uneven steps so that a lost, repeated or swapped chunk shows, which a run
    // of one letter would hide. Four steps are 16396 bytes, 12 more than 16 KiB, so the marks
    // shift from one buffer's worth to the next.
    for (std::size_t i = 0; i < word.size(); i += 4099) word[i] = static_cast<char>('a' + i % 26);
    const testing::Outcome traced = testing::capture([&word] { Parser::writeTrace("print " + word + ";"); });
    EXPECT_EQ(traced.output, "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: print, " + word +
                                 ", \n\n");
    EXPECT_EQ(logList, "");  // the run's trace is shown, not kept
}

// The dump is written through a buffer of 16 KiB: statements whose dump ends just before, at
// and just after its edge, alone or after others, must reach the console and the log byte
// for byte.
TEST(Splitter, DumpIsExactAroundItsBufferEdges) {
    constexpr std::size_t edge = 16 * 1024;
    for (std::size_t length = edge - 6; length <= edge + 3; ++length) {
        // Each leading "ab;" adds five bytes to the dump, "ab, " and a line feed, and the word is
        // shortened by as much. The first long word therefore ends at `length` bytes into the dump
        // however many statements precede it: with 3 before and a length of 16384, 15 bytes and a
        // word of 16369.
        for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            const std::string word(length - 5 * before, 'w');
            std::string text;
            std::string dump;
            for (std::size_t i = 0; i < before; ++i) {
                text += "ab;";
                dump += "ab, \n";
            }
            // The ";;" puts an empty statement, a lone line feed in the dump, right behind the
            // first edge. The second long word then carries the dump on towards the next edge:
            // with none before, it ends at 2 * length + 4.
            text += word + ";;" + word + " x;";
            dump += word + ", \n\n" + word + ", x, \n";
            // Names the sizes only, as the text itself would flood a failure's message.
            SCOPED_TRACE(::testing::Message() << "word of " << word.size() << " after " << before);
            const std::string want = "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: " + dump + "\n";
            EXPECT_EQ(testing::capture([&text] { Parser::writeTrace(text); }).output, want);
            testing::CapturedConsole console;
            Parser parser;
            parser.parseLines(text, Logger{});
            EXPECT_EQ(logList, want);
        }
    }
}

// Debug printing decides only what reaches the console; the log receives the messages either way.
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
    // The doubled ';', space and quote come up twice as often as the other bytes, and the rest can
    // spell number-like words such as "0x9", "5e-5" and "inf".
    static const std::string alphabet = "ab5.e-+;;,{}()  \"\"\\\n\r\t0x9ifn";
    // The distribution includes both its bounds, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(Splitter, StreamingPathMatchesTheStatementList) {
    // A fixed seed, so that a failing text comes up again on the next run.
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (const SplitCase& row : splitCases) texts.push_back(row.text);
    // Lengths go round from 0 to 210, which gives each of them nine or ten texts, the empty one
    // among them.
    for (int i = 0; i < 2000; ++i) texts.push_back(randomProgram(random, static_cast<std::size_t>(i % 211)));

    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        testing::CapturedConsole console;
        Parser staged;
        staged.parseLines(text, Logger{});
        staged.processLines();
        // Copied after processLines, so anything that step logged would count in the comparison
        // too; the log is then cleared, leaving none of the staged run's messages behind.
        const std::string stagedLog = logList;
        logList.clear();

        Parser streamed;
        EXPECT_EQ(testing::capture([&text] { Parser::writeTrace(text); }).output, stagedLog);

        std::vector<Token> tokens;
        // Gathers all batches into one list, so the comparison does not depend on where the stream
        // cuts them.
        streamed.streamTokens(text, TokenDetail::every, [&tokens](std::span<const TokenView> batch) {
            for (const TokenView& token : batch) tokens.push_back(toToken(token));
            return true;
        });
        // Must stop the test on a difference, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(tokens.size(), staged.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_TRUE(testing::sameToken(tokens[i], staged.tokens[i])) << "token " << i;
        }

    }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Texts that put every byte the splitter cares about on, before and after the edges of its
// 64-byte blocks: runs of backslashes of every length, literals opened in one block and
// closed in another, line feeds inside and beside words, and an interpreter line.
std::vector<std::string> blockEdgeTexts() {
    std::mt19937 random(64);
    // The zero byte is built by count, because a plain literal would end at it and give an empty
    // piece.
    const std::vector<std::string> pieces = {
        "print", " ", ";", "\n", "\"", "\\", "\\\\", "\\\\\\", "\\\n", "\\\"", "(", ",", "}",
        "ab", "5", "  ", "\n\n", "\"x y;\"", "\r", "\t", "#!", std::string(1, '\0'), "\xff"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<std::string> texts = {"#!/usr/bin/env vorn\nprint 1;", "#!x", "#!a\nb\nc;", "a\nb\n\nc;"};
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        // Lengths run from 0 to 299, and the last piece may overshoot by up to five bytes, so the
        // longest texts reach into a fifth block.
        const std::size_t length = static_cast<std::size_t>(i % 300);
        while (text.size() < length) text += pieces[pick(random)];
        texts.push_back(text);
    }
    // Runs of up to 70 backslashes can fill a whole block and spill into the next, so whether a
    // run is odd or even has to be carried over the edge.
    for (std::size_t run = 1; run <= 70; ++run) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{30}, std::size_t{62}, std::size_t{63}, std::size_t{64}}) {
            const std::string lead(at, 'a');
            const std::string backslashes(run, '\\');
            // An even run leaves the quote to open a literal that hides "; x;", while an odd one
            // shields the quote and lets those ';' end statements. With 2 backslashes at 62 the
            // quote is the first byte of the second block.
            texts.push_back(lead + backslashes + "\"; x;\" y;" + backslashes + "\n;z");
            // An odd run here tells the two forms apart: in joined lines the last backslash
            // shields the line feed and the quote closes the literal, but a file drops the line
            // feed, so the backslash shields the quote instead.
            texts.push_back(lead + " \"" + backslashes + "\n\"" + backslashes + ";w;");
        }
    }
    return texts;
}

// Builds the expected dump from the statements alone, without the message's prefix or its closing
// line feed, which the caller adds.
std::string dumpOf(const std::vector<std::vector<std::string>>& statements) {
    std::string dump;
    for (const std::vector<std::string>& statement : statements) {
        for (const std::string& word : statement) dump += word + ", ";
        dump += "\n";
    }
    return dump;
}

// Sets `lines` directly, so the tokens rest on the given words and not on the splitter under test.
std::vector<Token> tokensOf(const std::vector<std::vector<std::string>>& statements) {
    Parser parser;
    parser.lines = statements;
    parser.processLines();
    return parser.tokens;
}

// Hears words with their places in the text.
struct PlacedWords {
    struct Placed {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Placed> words;
    // Runs parallel to `words`: entry i is the text of the word placed at words[i].
    std::vector<std::string> storage;
    std::vector<std::uint64_t> statementCandidates;  // each batch's

    void take(const SplitBatch& batch) {
        // Recorded even for a batch without words, so comparing two of these lists also compares
        // how many batches there were.
        statementCandidates.push_back(batch.statementCandidates);
        batch.forEach([&](const SplitEvent& event) {
            // Leaves only this event; the batch's later words are still heard.
            if (event.endsStatement()) return;
            storage.emplace_back(event.word());
            words.push_back({batch.beginOf(event), batch.endOf(event)});
        });
    }
    // Every word is recorded as its batch comes, so nothing is left to do at the end.
    void endText() {}
};

TEST(Splitter, BlocksAgreeWithThePlainSplitterInBothForms) {
    for (const std::string& text : blockEdgeTexts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        testing::CapturedConsole console;
        // Joined lines, as parseLines takes them.
        const std::vector<std::vector<std::string>> plain = splitPlainly(text);
        Parser parser;
        parser.parseLines(text, Logger{});
        ASSERT_EQ(parser.lines, plain);

        // A file as read: the same as splitting its joined lines.
        std::string joined = text;
        // joinLines changes its argument, so it works on a copy; the calls below need the text
        // with its line feeds still in.
        joinLines(joined);
        const std::vector<std::vector<std::string>> fromFile = splitPlainly(joined);
        ASSERT_EQ(testing::capture([&text] { Parser::writeTrace(text, TextForm::fileContents); }).output,
                  "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: " + dumpOf(fromFile) + "\n");
        const std::vector<Token> want = tokensOf(fromFile);
        std::vector<Token> got;
        // Uses the parser that already holds the statements of the joined form, so leftovers from
        // it must not show up among these tokens.
        parser.streamTokens(
            text, TokenDetail::every,
            [&got](std::span<const TokenView> batch) {
                for (const TokenView& token : batch) got.push_back(toToken(token));
                return true;
            },
            TextForm::fileContents);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(testing::sameToken(got[i], want[i])) << "token " << i;
    }
}

// A failed ASSERT leaves only this helper, so the calling test goes on to its next path or text.
// Places are compared besides the words, since equal words could still be reported at the wrong
// offsets.
void expectSameWords(const PlacedWords& got, const PlacedWords& want) {
    ASSERT_EQ(got.storage, want.storage);
    ASSERT_EQ(got.statementCandidates, want.statementCandidates);
    ASSERT_EQ(got.words.size(), want.words.size());
    for (std::size_t i = 0; i < got.words.size(); ++i) {
        ASSERT_EQ(got.words[i].begin, want.words[i].begin);
        ASSERT_EQ(got.words[i].end, want.words[i].end);
    }
}

// Every path this processor runs, and the run's own, against the plain masks.
TEST(Splitter, EveryPathGivesTheSameWords) {
    for (const std::string& text : blockEdgeTexts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        for (const TextForm form : {TextForm::joinedLines, TextForm::fileContents}) {
            PlacedWords plain;
            // The reference is made anew for each form, as the same text may give other words once
            // its line feeds drop.
            vorn::split<MaskPath::plain>(text, form, plain);
            forEachBuiltMaskPath([&]<MaskPath path>() {
                // A path can be built in and yet need instructions this processor lacks; it is
                // skipped, and the others are still tried.
                if (!canRun(path)) return;
                SCOPED_TRACE(nameOf(path));
                PlacedWords fixed;
                vorn::split<path>(text, form, fixed);
                expectSameWords(fixed, plain);
            });
            PlacedWords best;
            // Without a path named, split chooses one itself, as a run does.
            vorn::split(text, form, best);
            expectSameWords(best, plain);
        }
    }
}

TEST(Splitter, WordsKnowWhereTheyLieInTheFile) {
    for (const std::string& text : blockEdgeTexts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        PlacedWords placed;
        vorn::split(text, TextForm::fileContents, placed);
        // The lowest offset at which the next word may begin; it starts where splitting of the
        // file's text starts and then moves to each word's end.
        std::size_t after = firstSplitByte(text, TextForm::fileContents);
        for (std::size_t i = 0; i < placed.words.size(); ++i) {
            const PlacedWords::Placed& word = placed.words[i];
            // Words may touch but not overlap or go back: in "print(5);" the "(" ends at 6, where
            // "5" begins.
            ASSERT_LE(after, word.begin);
            ASSERT_LT(word.begin, word.end);
            ASSERT_LE(word.end, text.size());
            // The word is its range of the text, less the line feeds a file's lines drop.
            std::string range = text.substr(word.begin, word.end - word.begin);
            // For "a\nb;" the range is 0 to 3 and the word "ab".
            std::erase(range, '\n');
            ASSERT_EQ(range, placed.storage[i]) << "word " << i;
            // Erasing line feeds would hide a range that is too wide, so its first and last bytes
            // are checked on their own: in "\nab\n;" the word lies from 1 to 3, not from 0 to 4.
            ASSERT_NE(text[word.begin], '\n');
            ASSERT_NE(text[word.end - 1], '\n');
            after = word.end;
        }
    }
}

}  // namespace
}  // namespace vorn
