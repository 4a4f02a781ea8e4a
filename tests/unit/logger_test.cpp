// The logger's console lines, its log entries, and the standard output behind them; the
// library's output port, the one way out of the library.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/console.h"
#include "interpreter.h"
#include "logger.h"
#include "output.h"
#include "parser/parser.h"
#include "support.h"

namespace vorn {
namespace {

// The library writes only through its output port: connected elsewhere, what a run prints,
// its error lines, the trace and its end go there, and nothing reaches the console.
TEST(OutputPort, IsTheLibrarysOneWayOut) {
    // Both are static so that the lambdas below can reach them without a capture. The clear()
    // matters when the test runs twice in one process, since statics outlive the test.
    static std::string written;
    static int ended = -1;
    struct Ended {};
    written.clear();
    const testing::Outcome console = testing::capture([] {
        // connectOutput hands back the port it replaces, and that one is connected again once the
        // run is over, so later tests write where they did before.
        const OutputPort before = connectOutput({[](std::string_view bytes) { written.append(bytes); },
                                                 [] { written += "|"; },
                                                 [](int status) {
                                                     // The status is noted before the throw, which leaves
                                                     // convertToTokens for the catch below and keeps the
                                                     // test process alive.
                                                     ended = status;
                                                     throw Ended{};
                                                 }});
        Parser parser;
        parser.parseLines("print 5; print print; exit 3;", Logger{});
        parser.processLines();
        Parser::writeTrace("x;");
        try {
            Interpreter{}.convertToTokens(parser.getTokens());
        } catch (const Ended&) {
        }
        connectOutput(before);
    });
    EXPECT_EQ(console.output, "");
    // The trace of "x;" comes first because writeTrace is called before the tokens are run. The
    // "|" marks a call of the port's second function, here between the printed 5 and the error
    // line of "print print".
    EXPECT_EQ(written, "Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: x, \n\n"
                       "5\n|Error: Expected a value after print statement\n");
    EXPECT_EQ(ended, 3);
}

TEST(Logger, ErrorWritesALineAndLogsIt) {
    const testing::Outcome outcome = testing::capture([] { Logger{}.error("bad thing"); });
    EXPECT_EQ(outcome.output, "Error: bad thing\n");
    EXPECT_EQ(logList, "Error: bad thing\n");
}

// The prefix and one line feed are added whatever the message holds: an empty one still makes a
// line, and one that ends in a line feed leaves a blank line after it.
TEST(Logger, MessagesAreTakenUnchanged) {
    const testing::Outcome outcome = testing::capture([] {
        const Logger log;
        log.error("");
        log.error("two\nlines\n");
    });
    EXPECT_EQ(outcome.output, "Error: \nError: two\nlines\n\n");
    EXPECT_EQ(logList, outcome.output);
}

TEST(Logger, DebugPrintsOnlyWhileOnButAlwaysLogs) {
    const testing::Outcome outcome = testing::capture([] {
        Logger log;
        log.debug("quiet");
        log.toggleDebugPrint();
        log.debug("loud");
        log.toggleDebugPrint();
        log.debug("quiet again");
    });
    EXPECT_EQ(outcome.output, "Debug: loud\n");
    EXPECT_EQ(logList, "Debug: quiet\nDebug: loud\nDebug: quiet again\n");
}

// The debug switch belongs to each Logger, so toggling the copy leaves the original quiet, while
// both append to the one logList.
TEST(Logger, CopiesAreIndependentButShareTheLog) {
    const testing::Outcome outcome = testing::capture([] {
        Logger original;
        Logger copy = original;
        copy.toggleDebugPrint();
        original.debug("from original");
        copy.debug("from copy");
    });
    EXPECT_EQ(outcome.output, "Debug: from copy\n");
    EXPECT_EQ(logList, "Debug: from original\nDebug: from copy\n");
}

TEST(Logger, FatalErrorEndsWithItsStatus) {
    for (const int status : {0, 1, 42}) {
        const testing::Outcome outcome =
            testing::capture([status] { Logger{}.fatalError("stop", status); });
        EXPECT_EQ(outcome.output, "Error: stop\n");
        EXPECT_EQ(outcome.status, status);
    }
}

TEST(Logger, LinesWaitForTheNextFlush) {
    testing::CapturedConsole console;
    Logger{}.error("pending");
    EXPECT_EQ(testing::CapturedConsole::flushed(), "");
    consoleFlush();
    EXPECT_EQ(testing::CapturedConsole::flushed(), "Error: pending\n");
}

// Setting errno as well as returning false matters: the complaint expected below carries the
// system's text for ENOSPC.
bool failingSink(std::string_view) {
    errno = ENOSPC;
    return false;
}

void refuseToEnd(int status) { throw testing::ProcessEnded{status}; }

TEST(Console, FailedWriteEndsWithStatusOne) {
    setConsoleHooks({failingSink, refuseToEnd});
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
        // Whichever of these two calls meets the failed write, the status must be 1 and not the 7
        // asked for.
        consoleWrite("lost\n");
        endProcess(7);
    } catch (const testing::ProcessEnded& ended) {
        status = ended.status;
    }
    const std::string complaint = ::testing::internal::GetCapturedStderr();
    // The hooks outlive the test, so the failing ones are replaced before anything else can write
    // through them.
    setConsoleHooks({});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(complaint, "vorn: write error: No space left on device\n");
}

// The small writes on either side would show a large one that overtakes text still waiting, or
// that is overtaken by what follows.
TEST(Console, LargeWritesKeepTheirOrder) {
    const std::string big(200000, 'b');
    const testing::Outcome outcome = testing::capture([&big] {
        consoleWrite("a");
        consoleWrite(big);
        consoleWrite("c");
    });
    EXPECT_EQ(outcome.output, "a" + big + "c");
}

}  // namespace
}  // namespace vorn
