// The interpreter: how token lists are cut into statements, and what print and exit do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/run.h"
#include "interpreter.h"
#include "parser/parser.h"
#include "support.h"

namespace vorn {
namespace {

// Runs `text` the staged way: statements, then the whole token list, then the interpreter.
testing::Outcome runStaged(const std::string& text) {
    // The whole text is tokenised before the first statement runs, so text after an exit is parsed
    // too. The parser's log stays in logList, where StreamedAndStagedRunsAgree reads the trace
    // back.
    return testing::capture([&text] {
        Parser parser;
        parser.parseLines(text, Logger{});
        parser.processLines();
        Interpreter interpreter;
        interpreter.convertToTokens(parser.getTokens());
    });
}

// Runs `text` the way the driver does: tokens streamed from the splitter to the interpreter,
// in one pass, or in two when the trace is printed.
testing::Outcome runStreamed(const std::string& text, bool traced = false) {
    // runProgram hands an exit's status back instead of ending the process, so it is passed on to
    // endProcess here. That way capture records it just as it records an exit met inside the
    // staged interpreter.
    return testing::capture([&text, traced] {
        Logger log;
        if (traced) log.toggleDebugPrint();
        if (const std::optional<int> status = runProgram(text, log)) endProcess(*status);
    });
}

// One program and what both ways of running it must give. A status of nullopt means that the run
// came to its end without an exit taking effect, which differs from a status of 0.
struct RunCase {
    std::string text;
    std::string output;
    std::optional<int> status;
};

// Each message carries its line feed, because rows join them with printed values and compare the
// whole output.
const std::string printError = "Error: Expected a value after print statement\n";
const std::string typeError = "Error: Unsupported value type\n";
const std::string exitError = "Error: Expected a value after exit statement\n";

// A value directly after the keyword is used and what follows it is skipped, so "print 1 2;" gives
// 1, while a new keyword starts a new statement even without a semicolon. A keyword in the place
// of a value is rejected and not run itself: "print exit 3; print 4;" gives the error and then 4,
// with no exit. A bare "print;" or "exit;" does nothing and reports nothing. Statuses are compared
// before any system narrows them, hence 256 and -1.
const std::vector<RunCase> runCases = {
    {"", "", std::nullopt},
    {"print 5; print \"a b\"; print true; print false;", "5\na b\ntrue\nfalse\n", std::nullopt},
    {"print 3.1415926; print 1000000; print 1e6; print 100000.0; print 0.00001; print -0.0;",
     "3.14159\n1000000\n1e+06\n100000\n1e-05\n-0\n", std::nullopt},
    {"print inf; print -inf; print nan; print -nan; print 1234567.0;",
     "inf\n-inf\nnan\n-nan\n1.23457e+06\n", std::nullopt},
    {"print \"a\\\"b\"; print \\;;", "a\\\"b\n\\;\n", std::nullopt},
    {"print 1 print 2;", "1\n2\n", std::nullopt},
    {"print 1 2;", "1\n", std::nullopt},
    {"fun ( 7 { int return + - * / print 8;", "8\n", std::nullopt},
    {"print; exit; 5;", "", std::nullopt},
    {"print; 5;", "", std::nullopt},
    {"print exit 3; print 4;", printError + "4\n", std::nullopt},
    {"print print 1;", printError, std::nullopt},
    {"exit print 5; print 6;", exitError + "6\n", std::nullopt},
    {"exit 2.5; exit \"3\"; exit true; print 1;", typeError + typeError + typeError + "1\n",
     std::nullopt},
    {"print 1; exit 3; print 2;", "1\n", 3},
    {"print 1 exit 4 print 2;", "1\n", 4},
    {"exit 256;", "", 256},
    {"exit -1;", "", -1},
    {";print 1;;;print 2;;", "1\n2\n", std::nullopt},
    {";;;", "", std::nullopt},
    {"print (5);", printError, std::nullopt},
    {"print ,;", ",\n", std::nullopt},
    {"print \"unterminated; exit 1;", "\"unterminated; exit 1;\n", std::nullopt},
};

TEST(Interpreter, RunsStatementsInOrder) {
    for (const RunCase& row : runCases) {
        SCOPED_TRACE(row.text);
        const testing::Outcome staged = runStaged(row.text);
        EXPECT_EQ(staged.output, row.output);
        EXPECT_EQ(staged.status, row.status);
        const testing::Outcome streamed = runStreamed(row.text);
        EXPECT_EQ(streamed.output, row.output);
        EXPECT_EQ(streamed.status, row.status);
    }
}

// Decimals print as printf's %.6g prints them, the standard stream's default notation.
TEST(Interpreter, PrintsDecimalsInTheStreamNotation) {
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 random(5);
    // These sit where %.6g changes its form: 1e-4 is still written as 0.0001 but 1e-5 takes an
    // exponent, and 999999.5 rounds up to seven digits and so becomes 1e+06.
    std::vector<double> values = {0.0, -0.0, 1e-5, 1e-4, 0.0001234565, 999999.0, 999999.5,
                                  1e6, 123456.5, 1e15, 5e-324, 1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double value;
        // Random bits taken as a double reach every kind of value, subnormals, infinities and NaNs
        // among them. Copying the bytes avoids reading an integer through a pointer of another
        // type.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // The power of ten runs from -15 to 14. With whole numbers below 2000000, this gives
        // values of up to seven significant digits, one more than is printed, so the last digit
        // often has to be rounded.
        const double scale = std::pow(10.0, static_cast<int>(random() % 30) - 15);
        values.push_back(static_cast<double>(random() % 2000000) * scale);
    }
    // The tokens are built by hand so that the exact double reaches print, with no decimal text
    // parsed on the way. The type is set both on the token and on its value.
    Token print;
    print.keyword = PRINT;
    Token operand;
    operand.keyword = VALUE;
    operand.type = DEC;
    operand.value.type = DEC;
    for (const double value : values) {
        operand.value.data = value;
        const testing::Outcome outcome =
            testing::capture([&] { Interpreter{}.executeCode({print, operand}); });
        // Ample room: the longest text is of the form -1.23457e-308, 13 characters, plus the line
        // feed and the terminator.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.6g\n", value);
        // An assertion that stops at the first mismatch, since some 200,000 values could otherwise
        // each report one. Hexfloat shows the double exactly, where six digits would not.
        ASSERT_EQ(outcome.output, expected) << "for the double " << std::hexfloat << value;
    }
}

TEST(Interpreter, LogsTheTokenCountOnlyInTheLog) {
    const testing::Outcome outcome = runStaged("print x;");
    EXPECT_EQ(outcome.output, "x\n");
    // The three are print, x and the end token of the semicolon. The line is searched for because
    // the parser has logged its own entries before it.
    EXPECT_NE(logList.find("Debug: Alright we got 3 tokens\n"), std::string::npos);

    const testing::Outcome empty = testing::capture([] { Interpreter{}.convertToTokens({}); });
    EXPECT_EQ(empty.output, "");
    // Compared whole, so this also shows that nothing is left over from the run above.
    EXPECT_EQ(logList, "Debug: Alright we got 0 tokens\n");
}

TEST(Interpreter, FlushesAfterEveryPrintedValue) {
    testing::CapturedConsole console;
    Parser parser;
    parser.parseLines("print 1; print print; print 2;", Logger{});
    parser.processLines();
    std::vector<Token> tokens = parser.getTokens();
    Interpreter interpreter;
    // The tokens are print 1 end, print print end, print 2 end, so the statements start at 0, 3
    // and 6. Each is passed without its end token.
    interpreter.executeCode({tokens[0], tokens[1]});
    EXPECT_EQ(testing::CapturedConsole::flushed(), "1\n");
    interpreter.executeCode({tokens[3], tokens[4]});
    EXPECT_EQ(testing::CapturedConsole::flushed(), "1\n");  // an error line waits
    interpreter.executeCode({tokens[6], tokens[7]});
    // The waiting error line goes out with the next printed value, ahead of it, so the order of
    // the output is kept.
    EXPECT_EQ(testing::CapturedConsole::flushed(), "1\n" + printError + "2\n");
}

TEST(Interpreter, ListWithoutFinalEndStillRunsItsLastStatement) {
    Parser parser;
    parser.parseLines("print 1; print 2;", Logger{});
    parser.processLines();
    std::vector<Token> tokens = parser.getTokens();
    // Drops the end token of the last semicolon. A list cut into statements only at end tokens
    // would then lose "print 2".
    tokens.pop_back();
    const testing::Outcome outcome =
        testing::capture([&tokens] { Interpreter{}.convertToTokens(tokens); });
    EXPECT_EQ(outcome.output, "1\n2\n");
}

TEST(Interpreter, MismatchedLiteralIsReportedNotRead) {
    Token print;
    print.keyword = PRINT;
    Token odd;
    odd.keyword = VALUE;
    // The tag and the data disagree, so executeCode has to check what the data really holds;
    // trusting the tag would not lead to the ordinary type error expected here.
    odd.type = STRING;  // but data still holds the integer 0
    const testing::Outcome outcome =
        testing::capture([&] { Interpreter{}.executeCode({print, odd}); });
    EXPECT_EQ(outcome.output, typeError);
}

TEST(Interpreter, CursorMovesOnlyForward) {
    Interpreter interpreter;
    // With no tokens there is nothing ahead, and peek answers with nullopt.
    EXPECT_FALSE(interpreter.peek(1).has_value());
    Token a;
    a.keyword = PRINT;
    interpreter.tokens = {a, Token{}};
    // Offsets count from pos, which starts one before the list: 1 reaches the first token and -1
    // falls outside.
    EXPECT_EQ(interpreter.peek(1)->keyword, PRINT);
    EXPECT_FALSE(interpreter.peek(-1).has_value());
    // The first consume moves from before the list onto its first token.
    const std::optional<Token> first = interpreter.consume();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->keyword, PRINT);
    EXPECT_EQ(interpreter.pos, 0);
    const std::optional<Token> second = interpreter.consume();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->keyword, END);
    EXPECT_FALSE(interpreter.consume().has_value());
    // The consume that found nothing still moved the cursor, which now stands one past the last of
    // the two tokens.
    EXPECT_EQ(interpreter.pos, 2);
}

TEST(Interpreter, StreamedAndStagedRunsAgree) {
    std::mt19937 random(11);
    const std::vector<std::string> words = {"print", "exit", "5", "2.5", "\"s\"", "true", ";",
                                            ";",     "(",    "fun", "x",  "-1", "1e999", "nan"};
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Lengths go from 0 to 22 words, so the empty program is covered as well. The blank after
        // each word keeps neighbours such as 5 and 2.5 from becoming one word.
        for (int n = i % 23; n > 0; --n) text += words[pick(random)] + " ";
        SCOPED_TRACE(text);
        const testing::Outcome staged = runStaged(text);
        // Copied now, because the streamed run below replaces logList.
        const std::string stagedLog = logList;
        const testing::Outcome streamed = runStreamed(text);
        EXPECT_EQ(streamed.output, staged.output);
        EXPECT_EQ(streamed.status, staged.status);
        // Nothing reads the log, so the run keeps none of the entries the staged calls make,
        // its error lines' neither.
        EXPECT_EQ(logList, "");

        // With the trace on, the output is the trace the staged calls log, then the run.
        const testing::Outcome traced = runStreamed(text, true);
        // The staged log holds the parser's trace, then the token count, then any error lines of
        // the run. Cutting at the count leaves the trace alone, which the streamed run must print
        // in full before any output, even for text after an exit.
        const std::size_t traceEnd = stagedLog.find("Debug: Alright we got");
        EXPECT_EQ(traced.output, stagedLog.substr(0, traceEnd) + staged.output);
        EXPECT_EQ(traced.status, staged.status);
    }
}

TEST(InterpreterDeathTest, ExitEndsTheProcessWithItsStatus) {
    Parser parser;
    parser.parseLines("exit 9; print 1;", Logger{});
    parser.processLines();
    // Run without capture, so the exit really ends a process: the child that EXPECT_EXIT starts.
    // The empty pattern accepts whatever is on standard error.
    EXPECT_EXIT(Interpreter{}.convertToTokens(parser.getTokens()), ::testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace vorn
