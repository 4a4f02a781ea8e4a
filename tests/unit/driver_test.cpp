// The driver: the option scan, argument access, and how program files are read and joined.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/main.h"
#include "driver/session.h"
#include "parser/splitter_plain.h"
#include "platform/source_file.h"
#include "support.h"

namespace vorn {
namespace {

// The result of one scan, copied out of the parser so that it can be compared after the capture is
// over.
struct ScanOutcome {
    std::vector<std::string> args;
    bool debug = false;
    testing::Outcome run;
};

// Takes the words by value because argv needs writable char pointers, which a const row cannot
// give.
ScanOutcome scan(std::vector<std::string> words) {
    // The pointers lead into the strings of `words`, so that vector must stay unchanged until the
    // capture ends. Unlike the argv of main, the list has no closing null pointer, so the code
    // under test has to go by the count.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // debugMode is a global: cleared here, a true afterwards can come only from this scan.
    debugMode = false;
    ScanOutcome outcome;
    outcome.run = testing::capture([&] {
        const ArgParser parser(static_cast<int>(argv.size()), argv.data());
        outcome.args = parser.args;
    });
    outcome.debug = debugMode;
    // Cleared again once read, so that a scan with --debug does not switch tracing on for the
    // tests that follow in the same process.
    debugMode = false;
    return outcome;
}

// What a whole run of the command line `words` writes, and its status.
testing::Outcome runWhole(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    const testing::Outcome outcome =
        testing::capture([&] { runMain(static_cast<int>(argv.size()), argv.data()); });
    // A --debug among the words sets the global, which would add trace lines to the next run.
    debugMode = false;
    return outcome;
}

// Compared byte for byte; the contact and issue addresses come from macros, so changing them needs
// no change here.
const std::string usage =
    "videdidu interpreter\n"
    "Usage: vorn [file]\n"
    "Options:\n"
    "    --debug    Enable debug mode\n"
    "    --help     Show this help message\n"
    "Issues? Send an email to " VORN_CONTACT_EMAIL "\n"
    "Report bugs at " VORN_ISSUES_URL "\n";

TEST(ArgParser, RemovesEveryDebugAndKeepsTheRest) {
    struct Row {
        std::vector<std::string> argv;
        std::vector<std::string> args;
        bool debug;
    };
    // The first word gets no special treatment: a --debug standing there is removed too. The match
    // is exact, so --Debug stays, and an unknown -x is kept without complaint.
    const std::vector<Row> rows = {
        {{"vorn"}, {"vorn"}, false},
        {{"vorn", "a.vorn", "b"}, {"vorn", "a.vorn", "b"}, false},
        {{"vorn", "--debug"}, {"vorn"}, true},
        {{"vorn", "--debug", "--debug", "a.vorn"}, {"vorn", "a.vorn"}, true},
        {{"vorn", "a.vorn", "--debug"}, {"vorn", "a.vorn"}, true},
        {{"--debug", "a.vorn"}, {"a.vorn"}, true},
        {{"vorn", "--Debug", "-x"}, {"vorn", "--Debug", "-x"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.argv));
        const ScanOutcome outcome = scan(row.argv);
        EXPECT_EQ(outcome.args, row.args);
        EXPECT_EQ(outcome.debug, row.debug);
        // The scan itself is silent even where it finds --debug.
        EXPECT_EQ(outcome.run.output, "");
    }
}

TEST(ArgParser, HelpWritesTheUsageAndEnds) {
    // --help ends the run with status 0 wherever it stands, even after a file name.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"vorn", "--help"}, {"vorn", "--debug", "--help"}, {"vorn", "x.vorn", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(argv));
        const ScanOutcome outcome = scan(argv);
        EXPECT_EQ(outcome.run.output, usage);
        EXPECT_EQ(outcome.run.status, 0);
    }
}

TEST(ArgParser, GetArgGivesEmptyOutsideTheList) {
    std::string name = "vorn";
    std::string file = "f";
    char* argv[] = {name.data(), file.data()};
    const ArgParser parser(2, argv);
    EXPECT_EQ(parser.getArg(0), "vorn");
    EXPECT_EQ(parser.getArg(1), "f");
    // Index 2 is one past the last word; it and a negative index give an empty string, not an
    // error.
    EXPECT_EQ(parser.getArg(2), "");
    EXPECT_EQ(parser.getArg(-1), "");
}

TEST(Reader, JoinsLinesAndSkipsAnInterpreterLine) {
    struct Row {
        std::string raw;
        std::string joined;
    };
    // Only line feeds go, and nothing takes their place: "print 5\nprint 6;" becomes "print 5print
    // 6;", while a carriage return stays as text. A #! counts only as the first two bytes; its
    // line goes with its line feed, or the whole text if there is none, and a blank before it
    // makes it ordinary text.
    const std::vector<Row> rows = {
        {"", ""},
        {"\n\n\n", ""},
        {"print 5\nprint 6;\n", "print 5print 6;"},
        {"print 5;\r\nprint 6;\r\n", "print 5;\rprint 6;\r"},
        {"no final line feed", "no final line feed"},
        {"#!/usr/bin/env vorn\nprint 1;\n", "print 1;"},
        {"#!only a first line", ""},
        {"print 1;\n#!not first\n", "print 1;#!not first"},
        {" #!x\nprint 2;", " #!xprint 2;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.raw));
        // joinLines works in place, so each row is copied first.
        std::string text = row.raw;
        joinLines(text);
        EXPECT_EQ(text, row.joined);
    }
}

TEST(Reader, ReportsWhyAFileCannotBeRead) {
    EXPECT_EQ(readSource("/nonexistent/dir/prog.vorn").error, ENOENT);
    // On Linux a directory can be opened for reading and fails only when read, so an error from
    // the open alone would not tell this.
    EXPECT_EQ(readSource(std::filesystem::temp_directory_path().string()).error, EISDIR);
}

TEST(Reader, ReadsLargeFilesWhole) {
    // The process id keeps test processes running side by side from sharing the file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorn-reader-" + std::to_string(::getpid()));
    std::string raw;
    // About 4 MB: 8 fixed bytes a line plus one to six digits, 4,088,890 bytes in all, so a read
    // that stops short shows up.
    for (int i = 0; i < 300000; ++i) raw += "print " + std::to_string(i) + ";\n";
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the file is read.
    std::ofstream(path, std::ios::binary) << raw;
    const SourceText source = readSource(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(source.error, 0);
    EXPECT_EQ(source.text(), raw);
}

// A name that cannot be read is shown as the checker shows text, whichever way the file is read
// (as it streams, or whole under --debug): nothing in it reaches a terminal raw, and a name with
// nothing to escape is written byte for byte as given.
TEST(Reader, ShowsTheNameOfAnUnreadableFileEscaped) {
    struct Row {
        std::string name;
        std::string shown;
    };
    // Valid UTF-8 for a control is shown by its code point, a byte that is not valid UTF-8 as hex:
    // C2 9B gives <U+009B>, a lone 9B gives \x9B. A backslash in the name is not doubled. Some
    // literals are split because a hex escape would otherwise take in the digits after it.
    const std::vector<Row> rows = {
        {"missing.vorn", "missing.vorn"},
        {"no such/dir name.vorn", "no such/dir name.vorn"},
        {"caf\xc3\xa9.vorn", "caf\xc3\xa9.vorn"},                               // é
        {"\xe5\x90\x8d\xe5\x89\x8d.vorn", "\xe5\x90\x8d\xe5\x89\x8d.vorn"},  // CJK
        {"a\\b.vorn", "a\\b.vorn"},
        {"--verbose", "--verbose"},
        {"n\x1b]0;NAME\a.vorn", "n\\e]0;NAME\\x07.vorn"},  // sets a terminal's title
        {"--\x1b[31mred", "--\\e[31mred"},
        {"a\rb\tc\nd", "a\\rb\\tc\\nd"},
        {"c1 \xc2\x9b" "2J \xc2\x80", "c1 <U+009B>2J <U+0080>"},     // C1 controls as UTF-8
        {"raw \x9b" "2J \x80 \x9f", "raw \\x9B2J \\x80 \\x9F"},     // and as single bytes
        {"\xe2\x80\xae" "abc.vorn", "<U+202E>abc.vorn"},              // turns the line's order
        {"bad \xff\xfe \xc3", "bad \\xFF\\xFE \\xC3"},
        {"del\x7f", "del\\x7F"},
    };
    for (const bool traced : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::PrintToString(row.name) + (traced ? " --debug" : ""));
            // The missing directory makes every name fail with the same error, and the leading
            // slash keeps "--verbose" from being taken as an option.
            const std::string path = "/nonexistent/" + row.name;
            std::vector<std::string> words = {"vorn", path};
            if (traced) words.insert(words.begin() + 1, "--debug");
            const testing::Outcome outcome = runWhole(words);
            const std::string trace = traced ? "Debug: Logger initialised!\n" : "";
            EXPECT_EQ(outcome.output, trace + "Error: Could not read file: /nonexistent/" +
                                          row.shown + ": No such file or directory\n");
            EXPECT_EQ(outcome.status, 1);
        }
    }
}

// The session runs each statement when its semicolon arrives, reading what is typed as a file's
// lines are read: joined with nothing, a semicolon in a literal or after a backslash ending
// nothing, whatever line it falls on.
TEST(Session, RunsEachStatementWhenItsSemicolonArrives) {
    struct Row {
        std::vector<std::string> lines;
        std::string output;
        bool open;  // a statement begun and not ended after the last line
    };
    // In the last row the lines join to "print 12;print 3;print": two statements run and the third
    // stays open. A backslash at a line's end shields the semicolon that starts the next line, but
    // in "print \\\\;" the first backslash shields the second, so the semicolon ends the
    // statement.
    const std::vector<Row> rows = {
        {{"print 5;"}, "5\n", false},
        {{"print 5; print 6;"}, "5\n6\n", false},
        {{"print 5"}, "", true},
        {{"print \"a;b\";"}, "a;b\n", false},
        {{"print \"a;b"}, "", true},
        {{"print \\;x;"}, "\\;x\n", false},
        {{"print \\\\;"}, "\\\\\n", false},
        {{";"}, "", false},
        {{"print \"a;", "b\";"}, "a;b\n", false},
        {{"print a\\", ";b;"}, "a\\;b\n", false},
        {{"print 1", "2;print 3;", "print"}, "12\n3\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.lines));
        bool open = false;
        const testing::Outcome outcome = testing::capture([&] {
            Session session{Logger{}};
            // No row holds an exit, and the session is expected to return nothing for each line.
            for (const std::string& line : row.lines) EXPECT_EQ(session.takeLine(line), std::nullopt);
            // Read here because the session is gone once the capture ends.
            open = session.statementOpen();
        });
        EXPECT_EQ(outcome.output, row.output);
        EXPECT_EQ(open, row.open);
    }
}

}  // namespace
}  // namespace vorn
