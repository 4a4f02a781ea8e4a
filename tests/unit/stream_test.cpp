// The streamed run: a program read in pieces of any size runs exactly as its whole text does,
// with words, literals, backslash runs, carriage returns, line feeds and "#!" lines falling on
// the pieces' edges; it reads no further than an exit, and a failed read ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/run.h"
#include "support.h"

namespace vorn {
namespace {

testing::Outcome wholeRun(const std::string& text) {
    return testing::capture([&text] {
        if (const std::optional<int> status = runProgram(text, Logger{})) endProcess(*status);
    });
}

// `text` handed over `piece` bytes a read (the last read may be shorter), then the end.
struct Pieces {
    const std::string& text;
    std::size_t piece;
    std::size_t at = 0;
    std::size_t reads = 0;

    long operator()(char* buffer, std::size_t size) {
        ++reads;
        const std::size_t take = std::min({piece, size, text.size() - at});
        std::copy_n(text.data() + at, take, buffer);
        at += take;
        return static_cast<long>(take);
    }
};

testing::Outcome streamedRun(const std::string& text, std::size_t piece) {
    return testing::capture([&text, piece] {
        Pieces pieces{text, piece};
        const StreamedRun run = runStreamedProgram(std::ref(pieces));
        if (run.exitStatus) endProcess(*run.exitStatus);
    });
}

void expectSameRuns(const std::string& text, std::size_t largestPiece) {
    const testing::Outcome whole = wholeRun(text);
    for (std::size_t piece = 1; piece <= largestPiece; ++piece) {
        const testing::Outcome streamed = streamedRun(text, piece);
        ASSERT_EQ(streamed.output, whole.output) << "in pieces of " << piece;
        ASSERT_EQ(streamed.status, whole.status) << "in pieces of " << piece;
    }
}

TEST(StreamedRun, EveryProgramOfTheSuiteInPiecesOfEverySize) {
    std::size_t programs = 0;
    for (const char* folder : {"tests/cases", "examples"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VORN_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".vorn") continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            expectSameRuns(text.str(), 200);
            ++programs;
        }
    }
    EXPECT_GT(programs, 40u);
}

// Programs of the bytes that matter, long enough to cross many blocks and pieces.
TEST(StreamedRun, RandomProgramsInPiecesOfEverySize) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\n", "\r", "\t", "\"", "\\", "\\\\",
                                            "5", "-2", "1e999", "0x1f", "abc", "true", "(", ",", "#!", "\"a;b c\"",
                                            "print 5;", std::string(70, 'w'), std::string(130, '"')};
    std::mt19937 random(7);
    for (int program = 0; program < 60; ++program) {
        std::string text = program % 5 == 0 ? "#!/usr/bin/env vorn\n" : "";
        const std::size_t count = 20 + random() % 200;
        for (std::size_t i = 0; i < count; ++i) text += parts[random() % parts.size()];
        SCOPED_TRACE(text);
        expectSameRuns(text, 150);
    }
}

TEST(StreamedRun, ReadsNoFurtherThanAnExit) {
    std::string text = "print 1; exit 3;";
    text += std::string(1 << 20, ' ');
    Pieces pieces{text, 1000};
    const testing::Outcome outcome = testing::capture([&pieces] {
        const StreamedRun run = runStreamedProgram(std::ref(pieces));
        EXPECT_EQ(run.exitStatus, 3);
    });
    EXPECT_EQ(outcome.output, "1\n");
    EXPECT_LT(pieces.reads, 3u);
}

// A file of known size is read in reads of its size and then of one byte, which finds its end;
// one that grew as it ran is read on in full reads; a pipe (no size) in full reads from the start.
TEST(StreamedRun, EachReadAsksForWhatTheFileStillHolds) {
    struct Row {
        std::string name;
        std::string text;
        std::size_t sizeHint;
        std::size_t grownBy;  // bytes the file holds past its size
        std::vector<std::size_t> asked;
    };
    const std::size_t full = streamReadSize;
    const std::string large(full + 100, ' ');
    const std::vector<Row> rows = {
        {"an 11-byte file", "print 123;\n", 12, 0, {12, 1}},
        {"a file past one read", large, large.size() + 1, 0, {full, 101, 1}},
        {"a file that grew", "print 1;", 9, 5, {9, full, full}},
        {"a pipe", "print 1;", 0, 0, {full, full}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = row.text + std::string(row.grownBy, ' ');
        std::vector<std::size_t> asked;
        std::size_t at = 0;
        testing::capture([&] {
            runStreamedProgram(
                [&](char* buffer, std::size_t size) -> long {
                    asked.push_back(size);
                    const std::size_t taken = std::min(size, text.size() - at);
                    std::copy_n(text.data() + at, taken, buffer);
                    at += taken;
                    return static_cast<long>(taken);
                },
                row.sizeHint);
        });
        EXPECT_EQ(asked, row.asked);
    }
}

// From a pipe, a statement that a read completes runs, and what it writes is written, before
// the next read: the writer may wait for it.
TEST(StreamedRun, AStatementAPipeCompletesRunsBeforeTheNextRead) {
    struct Row {
        std::string name;
        std::vector<std::string> pieces;
        std::vector<std::string> writtenAtReads;  // what was written when each read came
        std::optional<int> status;
    };
    const std::string longWord(70, 'x');
    const std::vector<Row> rows = {
        {"an exit reads no further", {"print 1;", "exit 3;", "print 2;"}, {"", "1\n"}, 3},
        {"a read of one whole block runs all it holds", {std::string("print 1;").append(49, ' ').append("exit 3;")}, {""}, 3},
        {"a statement cut between reads, and a ; in a literal", {"print 1", "2;print \"a;", "b\";"},
         {"", "", "12\n", "12\na;b\n"}, std::nullopt},
        {"a backslash that shields across a dropped line feed", {"print a\\", "\n;b;"}, {"", "", "a\\;b\n"}, std::nullopt},
        {"a word past a block", {std::string("print ").append(longWord).append(";"), "exit 1;"},
         {"", std::string(longWord).append("\n")}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> written;
        testing::capture([&] {
            const StreamedRun run = runStreamedProgram([&](char* buffer, std::size_t) -> long {
                written.push_back(testing::CapturedConsole::flushed());
                if (written.size() > row.pieces.size()) return 0;
                const std::string& piece = row.pieces[written.size() - 1];
                std::copy(piece.begin(), piece.end(), buffer);
                return static_cast<long>(piece.size());
            });
            EXPECT_EQ(run.exitStatus, row.status);
        });
        EXPECT_EQ(written, row.writtenAtReads);
    }
}

// A run keeps nothing of its error lines: a program of a million erring statements would
// otherwise hold a million log entries.
TEST(StreamedRun, KeepsNoLogOfItsErrors) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "print (;";
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        const testing::Outcome outcome = streamed ? streamedRun(text, 4096) : wholeRun(text);
        EXPECT_EQ(outcome.output.size(), 1000 * std::string_view("Error: Expected a value after print statement\n").size());
        EXPECT_EQ(logList, "");
    }
}

TEST(StreamedRun, AFailedReadEndsTheRunAfterWhatCameBefore) {
    int calls = 0;
    const testing::Outcome outcome = testing::capture([&calls] {
        const StreamedRun run = runStreamedProgram([&calls](char* buffer, std::size_t) -> long {
            if (++calls > 1) {
                errno = EIO;
                return -1;
            }
            const std::string_view first = "print 1; print 2";
            std::copy(first.begin(), first.end(), buffer);
            return static_cast<long>(first.size());
        });
        EXPECT_EQ(run.readError, EIO);
        EXPECT_EQ(run.exitStatus, std::nullopt);
    });
    EXPECT_EQ(outcome.output, "1\n");
}

}  // namespace
}  // namespace vorn
