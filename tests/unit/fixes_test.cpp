// Fixes: each mends what its diagnostic names, applied alone, and brings no trap of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace vorn {
namespace {

// How many of each code; for joined-words, how many line feeds join words, which is what a
// fix must not add (splitting a word that two of them join gives two diagnostics, not more).
std::map<std::string, int> countsOf(const Analysis& analysis, bool hintsToo = false) {
    std::map<std::string, int> counts;
    for (const Diagnostic& d : analysis.diagnostics()) {
        if (!hintsToo && d.severity == Severity::hint) continue;
        const bool joins = d.code == "joined-words";
        counts[std::string(d.code)] += joins ? static_cast<int>(d.fixes.back().edits.size()) : 1;
    }
    return counts;
}

std::optional<Diagnostic> find(const Analysis& analysis, std::string_view code) {
    for (const Finding& finding : analysis.findings) {
        if (finding.code == code) return analysis.diagnosticOf(finding);
    }
    return std::nullopt;
}

struct FixCase {
    std::string name;
    std::string text;
    std::string code;
    std::size_t fix;  // which of the diagnostic's fixes
    bool preferred;
    std::string fixed;  // the text after it
};

const std::vector<FixCase> fixCases = {
    {"CRLF line ends", "print 1;\r\nprint 2;\r\n", "carriage-return", 0, true, "print 1;\nprint 2;\n"},
    {"a CRLF #! line", "#!/usr/bin/env vorn\r\nprint 1;\r\n", "carriage-return", 0, true, "#!/usr/bin/env vorn\nprint 1;\n"},
    {"a byte-order mark", "\xEF\xBB\xBFprint 1;", "byte-order-mark", 0, true, "print 1;"},
    {"a byte-order mark after the #! line", "#!/usr/bin/env vorn\n\xEF\xBB\xBFprint 1;", "byte-order-mark", 0, true,
     "#!/usr/bin/env vorn\nprint 1;"},
    {"tabs in a word", "print\t5\t6;", "tab-in-word", 0, true, "print 5 6;"},
    {"a tab inside a literal stays", "print\t\"a\tb\";", "tab-in-word", 0, true, "print \"a\tb\";"},
    {"a missing semicolon", "print 7\nprint 8;", "joined-words", 0, true, "print 7;\nprint 8;"},
    {"a missing semicolon before CRLF", "print 7\r\nprint 8;", "joined-words", 0, true, "print 7;\r\nprint 8;"},
    {"a blank, second choice", "print 7\nprint 8;", "joined-words", 1, false, "print 7 \nprint 8;"},
    {"a blank, the only choice", "print 5\nabc;", "joined-words", 0, false, "print 5 \nabc;"},
    {"a blank at each line end", "print 1\n2\n3;", "joined-words", 0, false, "print 1 \n2 \n3;"},
    {"an unterminated literal", "print \"abc", "unterminated-literal", 0, false, "print \"abc\""},
    {"an unterminated literal closed before CRLF", "print \"abc\r\n", "unterminated-literal", 0, false,
     "print \"abc\"\r\n"},
    {"words of no effect", "x y print 1;", "no-effect", 0, false, " print 1;"},
    {"code that never runs", "exit 3; print 5;", "unreachable", 0, false, "exit 3; ;"},
};

TEST(Fixes, EachMendsItsDiagnosticAlone) {
    for (const FixCase& row : fixCases) {
        SCOPED_TRACE(row.name);
        const Analysis before = analyse(row.text);
        const std::optional<Diagnostic> diagnostic = find(before, row.code);
        ASSERT_TRUE(diagnostic.has_value());
        ASSERT_LT(row.fix, diagnostic->fixes.size());
        const Fix& fix = diagnostic->fixes[row.fix];
        EXPECT_EQ(fix.preferred, row.preferred);
        EXPECT_FALSE(fix.title.empty());
        const std::string fixed = applyEdits(row.text, fix.edits);
        EXPECT_EQ(fixed, row.fixed);
        const Analysis after = analyse(fixed);
        EXPECT_FALSE(find(after, row.code).has_value());
        // Nothing worse than before: every error or warning left was there already.
        const std::map<std::string, int> had = countsOf(before);
        for (const auto& [code, count] : countsOf(after)) EXPECT_LE(count, had.count(code) ? had.at(code) : 0) << code;
    }
}

TEST(Fixes, OnlyWhereTheMendIsWhole) {
    // A carriage return in a literal is text the run prints: line ends changed outside
    // literals alone would leave the warning standing, so none is offered.
    const Analysis analysis = analyse("print \"a\r\nb\";\r\nprint 1;\r\n");
    const std::optional<Diagnostic> returns = find(analysis, "carriage-return");
    ASSERT_TRUE(returns.has_value());
    EXPECT_TRUE(returns->fixes.empty());
    // A lone carriage return inside a word is no line end to change.
    EXPECT_TRUE(find(analyse("print 1;\rprint 2;"), "carriage-return")->fixes.empty());
    // Errors are no text to mend.
    EXPECT_TRUE(find(analyse("print exit;"), "missing-value")->fixes.empty());
}

// The preferred edits are those a plain check of each fix against every edit taken before it
// keeps: a fix is taken whole when none of its edits overlaps one taken, or starts with one.
TEST(Fixes, PreferredEditsKeepEachFixThatOverlapsNoneTakenBefore) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\n", "\r\n", "\r", "\t", "\"", "5", "x", "print 1;"};
    std::mt19937 random(23);
    // First a text where the `;` of a joined word would go where CRLF made LF takes a byte away.
    std::vector<std::string> programs = {"print 1;\r\n;print 7\r\nprint 8;"};
    for (int program = 0; program < 2000; ++program) {
        std::string& text = programs.emplace_back(program % 5 == 0 ? "\xEF\xBB\xBF" : "");
        for (int i = 0, count = 1 + static_cast<int>(random() % 24); i < count; ++i) text += parts[random() % parts.size()];
    }
    for (const std::string& text : programs) {
        const Analysis analysis = analyse(text);
        std::vector<Edit> expected;
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            for (const Fix& fix : diagnostic.fixes) {
                const auto clashes = [&expected](const Edit& edit) {
                    return std::any_of(expected.begin(), expected.end(), [&edit](const Edit& other) {
                        return (edit.range.begin < other.range.end && other.range.begin < edit.range.end) ||
                               edit.range.begin == other.range.begin;
                    });
                };
                if (fix.preferred && std::none_of(fix.edits.begin(), fix.edits.end(), clashes)) {
                    expected.insert(expected.end(), fix.edits.begin(), fix.edits.end());
                }
            }
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
        EXPECT_EQ(preferredEdits(analysis), expected) << ::testing::PrintToString(text);
    }
}

TEST(Fixes, PreferredEditsApplyTogether) {
    const std::string text = "\xEF\xBB\xBF" "print 1;\r\nprint\t2;\r\nexit 3;\r\n";
    const Analysis analysis = analyse(text);
    const std::string fixed = applyEdits(text, preferredEdits(analysis));
    EXPECT_EQ(fixed, "print 1;\nprint 2;\nexit 3;\n");
    EXPECT_TRUE(analyse(fixed).diagnostics().empty());
}

// Over random programs of the bytes that make traps: every preferred fix, applied alone,
// removes a diagnostic of its code and adds no trap of the text. (Code that a fix lets run,
// such as the statement a carriage return hid, may well have warnings of its own; and since
// what an exit leaves unreached is not looked at, these programs have none.)
TEST(Fixes, RandomProgramsAreMendedWithoutNewTraps) {
    const std::vector<std::string> textTraps = {"carriage-return", "byte-order-mark", "tab-in-word",
                                                "joined-words", "literal-line-break", "unterminated-literal"};
    const std::vector<std::string> parts = {"print", "ex", " ", ";", "\n", "\r\n", "\r", "\t", "\"", "\\",
                                            "5", "5abc", "x", "true", "(", "print 1;", "it"};
    std::mt19937 random(17);
    int checked = 0;
    for (int program = 0; program < 3000; ++program) {
        std::string text = program % 7 == 0 ? "\xEF\xBB\xBF" : "";
        for (int i = 0, count = 1 + static_cast<int>(random() % 20); i < count; ++i) text += parts[random() % parts.size()];
        const Analysis before = analyse(text);
        const std::map<std::string, int> had = countsOf(before, true);
        for (const Diagnostic& diagnostic : before.diagnostics()) {
            for (const Fix& fix : diagnostic.fixes) {
                if (!fix.preferred) continue;
                SCOPED_TRACE(::testing::PrintToString(text) + " " + std::string(diagnostic.code));
                const std::map<std::string, int> has = countsOf(analyse(applyEdits(text, fix.edits)), true);
                const std::string code(diagnostic.code);
                EXPECT_LT(has.count(code) ? has.at(code) : 0, had.at(code));
                for (const std::string& trap : textTraps) {
                    EXPECT_LE(has.count(trap) ? has.at(trap) : 0, had.count(trap) ? had.at(trap) : 0) << trap;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace vorn
