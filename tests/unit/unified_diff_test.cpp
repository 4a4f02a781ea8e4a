// The diff of a file and its fixed text: hunks of three lines of context, changes near enough
// joined into one, a side with more lines as one stretch, and a last line without a line feed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/unified_diff.h"

namespace vorn::check {
namespace {

std::string lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
    return text;
}

TEST(UnifiedDiff, HunksOfTheChangedLines) {
    struct Row {
        std::string name, before, after, diff;
    };
    const std::string head = "--- p.vorn\n+++ p.vorn\n";
    const std::vector<Row> rows = {
        {"the same text", lines(1, 5), lines(1, 5), ""},
        {"a line in the middle", lines(1, 9), lines(1, 4) + "x\n" + lines(6, 9),
         head + "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n"},
        {"two runs six lines apart: one hunk", lines(1, 20), lines(1, 2) + "x\ny\n" + lines(5, 10) + "z\n" + lines(12, 20),
         head + "@@ -1,14 +1,14 @@\n 1\n 2\n-3\n-4\n+x\n+y\n 5\n 6\n 7\n 8\n 9\n 10\n-11\n+z\n 12\n 13\n 14\n"},
        {"two lines seven apart: two hunks", lines(1, 20), lines(1, 2) + "x\n" + lines(4, 10) + "z\n" + lines(12, 20),
         head + "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+x\n 4\n 5\n 6\n@@ -8,7 +8,7 @@\n 8\n 9\n 10\n-11\n+z\n 12\n 13\n 14\n"},
        {"the last line, without a line feed", "1\n2\n3", "1\n2\n4",
         head + "@@ -1,3 +1,3 @@\n 1\n 2\n-3\n\\ No newline at end of file\n+4\n\\ No newline at end of file\n"},
        {"a line more", lines(1, 9), lines(1, 5) + "x\n" + lines(6, 9),
         head + "@@ -3,6 +3,7 @@\n 3\n 4\n 5\n+x\n 6\n 7\n 8\n"},
        {"a line less, at the start", lines(1, 5), lines(2, 5), head + "@@ -1,4 +1,3 @@\n-1\n 2\n 3\n 4\n"},
        {"a line feed more at the end", "1\n2", "1\n2\n\n",
         head + "@@ -1,2 +1,3 @@\n 1\n-2\n\\ No newline at end of file\n+2\n+\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unifiedDiff("p.vorn", row.before, row.after), row.diff);
        std::string pieces;
        int count = 0;
        writeUnifiedDiff("p.vorn", row.before, row.after, DiffLines::exact, [&](std::string_view piece) {
            pieces.append(piece);
            ++count;
        });
        EXPECT_EQ(pieces, row.diff);
        EXPECT_LE(count, 1);  // a short diff is written at once
    }
}

// On a terminal the lines' control bytes are shown, and a last line without a line feed
// keeps its last character; names that are not plain ASCII are quoted with C escapes.
TEST(UnifiedDiff, VisibleLinesAndQuotedNames) {
    struct Row {
        std::string name, path, before, after;
        DiffLines lines;
        std::string diff;
    };
    const std::vector<Row> rows = {
        {"a last line without a line feed, shown", "p.vorn", "print\t1;", "print 1;", DiffLines::visible,
         "--- p.vorn\n+++ p.vorn\n@@ -1,1 +1,1 @@\n-print\\t1;\n\\ No newline at end of file\n+print 1;\n\\ No newline at end of file\n"},
        {"a line feed in the name", "a\nb.vorn", "print\t1;\n", "print 1;\n", DiffLines::exact,
         "--- \"a\\nb.vorn\"\n+++ \"a\\nb.vorn\"\n@@ -1,1 +1,1 @@\n-print\t1;\n+print 1;\n"},
        {"a letter beyond ASCII in the name", "\xc3\xa9.vorn", "print\t1;\n", "print 1;\n", DiffLines::exact,
         "--- \"\\303\\251.vorn\"\n+++ \"\\303\\251.vorn\"\n@@ -1,1 +1,1 @@\n-print\t1;\n+print 1;\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unifiedDiff(row.path, row.before, row.after, row.lines), row.diff);
    }
    EXPECT_EQ(quotedName("a\nb.vorn"), "\"a\\nb.vorn\"");
    EXPECT_EQ(quotedName("\xc3\xa9.vorn"), "\"\\303\\251.vorn\"");
}

// A long diff is handed on in pieces, as it is made, and they make the whole diff.
TEST(UnifiedDiff, ALongDiffIsWrittenInPieces) {
    std::string before;
    std::string after;
    for (int i = 0; i < 50000; ++i) {
        before += "print\t" + std::to_string(i) + ";\r\n";
        after += "print " + std::to_string(i) + ";\n";
    }
    std::string pieces;
    std::size_t largest = 0;
    int count = 0;
    writeUnifiedDiff("p.vorn", before, after, DiffLines::exact, [&](std::string_view piece) {
        pieces.append(piece);
        largest = std::max(largest, piece.size());
        ++count;
    });
    EXPECT_EQ(pieces, unifiedDiff("p.vorn", before, after));
    EXPECT_TRUE(pieces.starts_with("--- p.vorn\n+++ p.vorn\n@@ -1,50000 +1,50000 @@\n-print\t0;\r\n-print\t1;\r\n")) << pieces.substr(0, 80);
    EXPECT_GT(count, 10);
    EXPECT_LT(largest, std::size_t{1} << 17);
}

}  // namespace
}  // namespace vorn::check
