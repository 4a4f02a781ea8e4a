// Fixes: each mends what its diagnostic names; an evident one brings no error or warning that
// was not there, alone or with the others; and the fixed text is the same however it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/evidence.h"
#include "analysis/traps.h"
#include "run_effects.h"

namespace vorn {
namespace {

// How many errors and warnings of each code. For joined-words, how many line feeds join words,
// for tab-in-word how many tabs are in words,
// for carriage-return how many carriage returns are in words, and for byte-order-mark how many
// marks stand there: what a fix must not add.
std::map<std::string, std::size_t> countsOf(const Analysis& analysis) {
    std::map<std::string, std::size_t> counts;
    WordTraps traps;
    for (const Finding& finding : analysis.findings) {
        if (finding.severity == Severity::hint) continue;
        std::size_t count = 1;
        if (nameOf(finding.code) == "joined-words" || nameOf(finding.code) == "tab-in-word") {
            scanWord(analysis.text, analysis.words[finding.detail].range, traps);
            count = nameOf(finding.code) == "joined-words" ? traps.joins.size() : traps.tabs.size() + traps.shieldedTabs.size();
        } else if (nameOf(finding.code) == "carriage-return") {
            count = finding.detail;
        } else if (nameOf(finding.code) == "byte-order-mark") {
            count = (finding.range.end - finding.range.begin) / 3;
        }
        counts[std::string(nameOf(finding.code))] += count;
    }
    return counts;
}

std::size_t countOf(const std::map<std::string, std::size_t>& counts, const std::string& code) {
    const auto found = counts.find(code);
    return found == counts.end() ? 0 : found->second;
}

// Codes whose count grew from `before` to `after`.
std::vector<std::string> grown(const std::map<std::string, std::size_t>& before, const std::map<std::string, std::size_t>& after) {
    std::vector<std::string> codes;
    for (const auto& [code, count] : after) {
        if (count > countOf(before, code)) codes.push_back(code);
    }
    return codes;
}

std::optional<Diagnostic> find(const Analysis& analysis, std::string_view code) {
    for (const Finding& finding : analysis.findings) {
        if (nameOf(finding.code) == code) return analysis.diagnosticOf(finding);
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
    {"CRLF line ends outside the literal that holds one", "print 5;\r\nprint \"a\r\nb\";\r\n", "carriage-return", 0, true,
     "print 5;\nprint \"a\r\nb\";\n"},
    {"a byte-order mark", "\xEF\xBB\xBFprint 1;", "byte-order-mark", 0, true, "print 1;"},
    {"CRLF after a #! line that holds a quote", "#!/usr/bin/env \"vorn\r\nprint 1;\r\nprint 2;\r\n", "carriage-return", 0, true,
     "#!/usr/bin/env \"vorn\nprint 1;\nprint 2;\n"},
    {"a byte-order mark after the #! line", "#!/usr/bin/env vorn\n\xEF\xBB\xBFprint 1;", "byte-order-mark", 0, true,
     "#!/usr/bin/env vorn\nprint 1;"},
    {"tabs in a word", "print\t5\t6;", "tab-in-word", 0, true, "print 5 6;"},
    {"a tab inside a literal stays", "print\t\"a\tb\";", "tab-in-word", 0, true, "print \"a\tb\";"},
    {"a shielded tab stays", "print\ta\\\tb;", "tab-in-word", 0, true, "print a\\\tb;"},
    {"a missing semicolon", "print 7\nprint 8;", "joined-words", 0, true, "print 7;\nprint 8;"},
    {"a missing semicolon before CRLF", "print 7\r\nprint 8;", "joined-words", 0, true, "print 7;\r\nprint 8;"},
    {"a missing semicolon before an empty line", "print a\n\nexit 1;", "joined-words", 0, true, "print a;\n\nexit 1;"},
    {"one blank across an empty line", "print a\n\nx;", "joined-words", 0, false, "print a \n\nx;"},
    {"a blank, second choice", "print 7\nprint 8;", "joined-words", 1, false, "print 7 \nprint 8;"},
    {"a blank, the only choice", "print 5\nabc;", "joined-words", 0, false, "print 5 \nabc;"},
    {"a blank at each line end", "print 1\n2\n3;", "joined-words", 0, false, "print 1 \n2 \n3;"},
    {"an unterminated literal, closed with its statement", "print \"abc", "unterminated-literal", 0, false, "print \"abc\";"},
    {"an unterminated literal closed before the next line", "print \"open\nprint 5;", "unterminated-literal", 0, false,
     "print \"open\";\nprint 5;"},
    {"an unterminated literal closed before CRLF", "print \"abc\r\n", "unterminated-literal", 0, false, "print \"abc\";\r\n"},
    {"words of no effect", "x y print 1;", "no-effect", 0, false, " print 1;"},
    {"code that never runs", "exit 3; print 5;", "unreachable", 0, false, "exit 3; ;"},
};

TEST(Fixes, EachMendsItsDiagnostic) {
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
        EXPECT_TRUE(grown(countsOf(before), countsOf(analyse(fixed))).empty());
    }
}

// The evidence rule, a row a fix (the first of the first diagnostic of its code): made unasked
// (preferred, and the fixed text has it) or offered only (why the rule holds it back). `fixed`
// is what every tool's fix gives, `fixes` how many fixes that is: what the text report offers.
enum class Outcome { made, offered };

struct EvidenceRow {
    std::string name;
    std::string text;
    std::string code;
    Outcome outcome;
    std::optional<Objection> why;
    std::string fixed;
    std::size_t fixes;
};

const std::vector<EvidenceRow> evidenceRows = {
    {"a tab whose blank gives print a keyword", "print\t exit;", "tab-in-word", Outcome::offered, Objection::moreSevere, "print\t exit;", 0},
    {"a no-break space the same", "print\xC2\xA0 exit;", "lookalike", Outcome::offered, Objection::moreSevere, "print\xC2\xA0 exit;", 0},
    {"a zero-width space the same", "print\xE2\x80\x8B exit;", "invisible", Outcome::offered, Objection::moreSevere, "print\xE2\x80\x8B exit;", 0},
    {"a Cyrillic letter the same", "pr\xD1\x96nt exit;", "lookalike", Outcome::offered, Objection::moreSevere, "pr\xD1\x96nt exit;", 0},
    {"a byte-order mark the same", "\xEF\xBB\xBFprint exit;", "byte-order-mark", Outcome::offered, Objection::moreSevere,
     "\xEF\xBB\xBFprint exit;", 0},
    {"CRLF line ends the same", "print 1;\r\nprint exit;\r\n", "carriage-return", Outcome::offered, Objection::moreSevere,
     "print 1;\r\nprint exit;\r\n", 0},
    {"a tab that splits a joined word in two", "print -3\nprint\t0x1f\nprint -3;\n", "tab-in-word", Outcome::offered,
     Objection::moreOfACode, "print -3\nprint\t0x1f\nprint -3;\n", 0},
    {"the same, smaller", "c\nr\tf\np", "tab-in-word", Outcome::offered, Objection::moreOfACode, "c\nr\tf\np", 0},
    {"the same before lines whose joins the fix does not reach", "c\nr\tf\np;print 1;print 2\nprint 3;", "tab-in-word",
     Outcome::offered, Objection::moreOfACode, "c\nr\tf\np;print 1;print 2;\nprint 3;", 1},
    {"a no-break space that splits a joined word", "2\nt\xC2\xA0" "c\nn", "lookalike", Outcome::offered, Objection::moreOfACode,
     "2\nt\xC2\xA0" "c\nn", 0},
    {"a tab that leaves a word of a tab and a lookalike", "\texit\xE2\x80\x83\tprint", "tab-in-word", Outcome::offered,
     Objection::newFinding, "\texit\xE2\x80\x83\tprint", 0},
    {"quotes whose mend would let the run go past an exit", "print \xE2\x80\x9C" "a exit 1 b\xE2\x80\x9D;print 1;", "lookalike",
     Outcome::offered, Objection::runGoesOn, "print \xE2\x80\x9C" "a exit 1 b\xE2\x80\x9D;print 1;", 0},
    {"quotes whose mend leaves a carriage return the run reads", "print \xE2\x80\x9C" "a \r exit 1 b\xE2\x80\x9D;print \"\r\";",
     "lookalike", Outcome::offered, Objection::moreOfACode, "print \xE2\x80\x9C" "a \r exit 1 b\xE2\x80\x9D;print \"\r\";", 0},
    {"a tab whose mend prints what the word meant", "print\t5;", "tab-in-word", Outcome::made, std::nullopt, "print 5;", 1},
    {"a tab whose exit then ends the run", "print 1; exit\t2; print 3;", "tab-in-word", Outcome::made, std::nullopt,
     "print 1; exit 2; print 3;", 1},
    {"lines pasted without their ;", "print 5\nprint 6\nprint 7;\n", "joined-words", Outcome::made, std::nullopt,
     "print 5;\nprint 6;\nprint 7;\n", 1},
    {"lines without their ; before a line that fails", "print 5\nprint 6\nprint (;\n", "joined-words", Outcome::offered,
     Objection::newFinding, "print 5\nprint 6\nprint (;\n", 0},
    {"a last line without its ;", "print 5\nprint 6\n", "joined-words", Outcome::made, std::nullopt, "print 5;\nprint 6\n", 1},
    {"a Greek question mark before a lookalike keyword", "\xCD\xBE\xD0\xB5xit", "lookalike", Outcome::made, std::nullopt,
     ";\xD0\xB5xit", 1},
    {"quotes round a byte-order mark", "\xE2\x80\x9C\xEF\xBB\xBF\xE2\x80\x9D", "lookalike", Outcome::made, std::nullopt, "\"\"", 2},
};

TEST(Fixes, TheEvidenceRuleDecidesWhichFixesAreMade) {
    for (const EvidenceRow& row : evidenceRows) {
        SCOPED_TRACE(row.name);
        const Analysis analysis = analyse(row.text);
        std::vector<Diagnostic> ofTheCode;
        for (const Finding& finding : analysis.findings) {
            if (nameOf(finding.code) == row.code) ofTheCode.push_back(analysis.diagnosticOf(finding));
        }
        ASSERT_FALSE(ofTheCode.empty());
        ASSERT_FALSE(ofTheCode.front().fixes.empty());
        const Fix& fix = ofTheCode.front().fixes.front();
        EXPECT_EQ(fix.preferred, row.outcome != Outcome::offered);
        const std::optional<Refusal> refusal = refusalOf(analysis, fix.edits);
        EXPECT_EQ(refusal ? std::optional(refusal->why) : std::nullopt, row.why)
            << (refusal ? objectionName(refusal->why) : "evident");
        const FixedText fixed = fixedTextAndCount(row.text);
        EXPECT_EQ(fixed.text, row.fixed);
        EXPECT_EQ(fixed.fixes, row.fixes);
    }
}

// A long text fixed in pieces holds to the rule as a whole one: quotes whose mend would let the
// run go on past an exit, into 40,000 statements that did not run, stay.
TEST(Fixes, AFixInPiecesDoesNotLetTheRunGoOnPastAnExit) {
    std::string text = "print \xE2\x80\x9C" "a exit 1 b\xE2\x80\x9D;";
    for (int i = 0; i < 40000; ++i) text += "print 1;";
    EXPECT_EQ(fixedText(text), text);
}

// Fixes that would change what a program does, or bring a finding of their own: offered only,
// or not at all.
TEST(Fixes, NoneEvidentWhereTheMendWouldChangeWhatRuns) {
    struct Row {
        std::string name, text, code;
        bool offered;  // a fix is offered, though not made unasked
    };
    const std::vector<Row> rows = {
        {"a tab whose blank makes print take a keyword", "print\tprint 5;", "tab-in-word", true},
        {"a tab whose blank makes an exit fail", "x\texit 2.5;", "tab-in-word", true},
        {"a mark whose removal makes print end without a value", "\xEF\xBB\xBFprint;", "byte-order-mark", true},
        {"a tab after a backslash", "print a\\\tb;", "tab-in-word", false},
        {"a ; after a backslash that would shield it", "print x\\\nprint y;", "joined-words", false},
        {"a ; after a backslash before CRLF", "print x\\\r\nprint y;", "joined-words", false},
        {"a literal whose closing lets an error run", "print \"open\nexit 2.5;", "unterminated-literal", false},
        {"a lone carriage return, which ends no line", "print 1;\rprint 2;", "carriage-return", false},
        {"carriage returns only inside a literal", "print \"a\r\nb\";", "carriage-return", false},
        {"an error, which is no text to mend", "print exit;", "missing-value", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Diagnostic> diagnostic = find(analyse(row.text), row.code);
        ASSERT_TRUE(diagnostic.has_value());
        EXPECT_TRUE(std::none_of(diagnostic->fixes.begin(), diagnostic->fixes.end(), [](const Fix& f) { return f.preferred; }));
        EXPECT_EQ(!diagnostic->fixes.empty(), row.offered);
        EXPECT_EQ(fixedText(row.text), row.text);
    }
}

// Whether CRLF line ends made LF is evident, in a file of a few lines and in one of megabytes,
// whose check is made in parts: the same answer, a new finding near the start or the end alike.
TEST(Fixes, CarriageReturnsOfALargeFileAreCheckedAsThoseOfASmallOne) {
    struct Row {
        std::string name, head, line, tail;
        bool evident;
    };
    const std::vector<Row> rows = {
        {"lines that only print", "", "print 1;\r\n", "", true},
        {"a print that would end without a value, last", "", "print 1;\r\n", "print\r\n;", false},
        {"a print that would end without a value, first", "print\r\n;", "print 1;\r\n", "", false},
        {"lines of tabs, each a warning with and without", "", "print\tx;\r\n", "", true},
        {"a first line after a blank", " ", "x; print 2;\r\n", "", true},
    };
    for (const Row& row : rows) {
        for (const std::size_t lines : {std::size_t{3}, std::size_t{200'000}}) {
            SCOPED_TRACE(row.name + ", " + std::to_string(lines) + " lines");
            std::string text = row.head;
            for (std::size_t i = 0; i < lines; ++i) text += row.line;
            text += row.tail;
            const Analysis analysis = analyse(text);
            const std::optional<Diagnostic> returns = find(analysis, "carriage-return");
            ASSERT_TRUE(returns.has_value());
            ASSERT_FALSE(returns->fixes.empty());
            EXPECT_EQ(returns->fixes.front().preferred, row.evident);
            // As a tool that writes the edits as they come has it: checked from the places of
            // the carriage returns alone, the edits given one at a time.
            const auto finding = std::find_if(analysis.findings.begin(), analysis.findings.end(),
                                              [](const Finding& f) { return f.code == Code::carriageReturn; });
            const Diagnostic written = analysis.diagnosticToWrite(*finding, true);
            ASSERT_EQ(written.fixes.size(), returns->fixes.size());
            EXPECT_TRUE(written.fixes.front().editsLeftOut);
            EXPECT_TRUE(written.fixes.front().edits.empty());
            EXPECT_EQ(written.fixes.front().preferred, row.evident);
            EXPECT_EQ(written.message, returns->message);
            std::vector<Edit> given;
            analysis.eachEditOf(*finding, 0, [&given](const Edit& edit) { given.push_back(edit); });
            EXPECT_EQ(given, returns->fixes.front().edits);
        }
    }
}

// Up to `most` of `parts`, picked at random.
std::string randomProgram(std::mt19937& random, const std::vector<std::string>& parts, unsigned most) {
    std::string text;
    for (unsigned i = 0, count = 1 + static_cast<unsigned>(random() % most); i < count; ++i) text += parts[random() % parts.size()];
    return text;
}

// A diagnostic made for a tool that writes its edits as they come is the whole one: the same
// message and fixes, each as evident, the edits left out given one at a time, over random
// programs of CRLF line ends, literals, shields and tabs.
TEST(Fixes, AWrittenDiagnosticHasTheFixesOfTheWholeOne) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\r\n", "\r", "\r\r\n", "\n", "\t", "\"", "\\",
                                            "5", "x", "print 1;", "exit 3;"};
    std::mt19937 random(41);
    int leftOut = 0;
    for (int program = 0; program < 3000; ++program) {
        const std::string text = randomProgram(random, parts, 30);
        SCOPED_TRACE(::testing::PrintToString(text));
        const Analysis analysis = analyse(text);
        for (const Finding& finding : analysis.findings) {
            const Diagnostic whole = analysis.diagnosticOf(finding);
            const Diagnostic written = analysis.diagnosticToWrite(finding, true);
            EXPECT_EQ(written.message, whole.message);
            ASSERT_EQ(written.fixes.size(), whole.fixes.size());
            for (std::size_t i = 0; i < whole.fixes.size(); ++i) {
                EXPECT_EQ(written.fixes[i].title, whole.fixes[i].title);
                EXPECT_EQ(written.fixes[i].preferred, whole.fixes[i].preferred);
                std::vector<Edit> edits = written.fixes[i].edits;
                if (written.fixes[i].editsLeftOut) {
                    ++leftOut;
                    EXPECT_TRUE(edits.empty());
                    analysis.eachEditOf(finding, i, [&edits](const Edit& edit) { edits.push_back(edit); });
                }
                EXPECT_EQ(edits, whole.fixes[i].edits);
            }
        }
    }
    EXPECT_GT(leftOut, 500);
}

// A fix's check of a stretch read to the text's end in parts, before the edits and after them,
// answers as the check that stops where the two read alike again: over random programs, for
// every fix, in parts of one, two and five words.
TEST(Fixes, AStretchCheckedInPartsIsCheckedAsAWholeOne) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\r\n", "\r", "\n", "\t", "\"", "\\",
                                            "5", "x", "print 1;", "exit 3;", "\xEF\xBB\xBF", "print\t2", "\xE2\x80\x9C"};
    std::mt19937 random(43);
    int brought = 0;
    for (int program = 0; program < 1500; ++program) {
        const std::string text = randomProgram(random, parts, 40);
        SCOPED_TRACE(::testing::PrintToString(text));
        const Analysis analysis = analyse(text);
        for (const Finding& finding : analysis.findings) {
            for (const Fix& fix : analysis.diagnosticOf(finding, false).fixes) {
                const std::optional<ByteRange> whole = newFindingOf(analysis, fix.edits);
                brought += whole ? 1 : 0;
                for (const std::size_t words : {1, 2, 5}) {
                    const std::optional<ByteRange> inParts = newFindingOf(analysis, fix.edits, {0, words});
                    ASSERT_EQ(inParts.has_value(), whole.has_value()) << words << " words a part, " << fix.title;
                    if (whole) {
                        EXPECT_EQ(*inParts, *whole) << words << " words a part, " << fix.title;
                    }
                }
            }
        }
    }
    EXPECT_GT(brought, 300);
}

TEST(Fixes, CarriageReturnsThatStaySayWhy) {
    const std::optional<Diagnostic> returns = find(analyse("print 5;\r\nprint \"a\r\nb\";\r\n"), "carriage-return");
    ASSERT_TRUE(returns.has_value());
    EXPECT_NE(returns->message.find("the fix keeps 1 in literals or after a backslash, where the run keeps them as text"),
              std::string::npos)
        << returns->message;
}

// Fixed whole: one pass after another, the fixes that a fix of the whole text lets in made
// with it, and nothing made that leaves more findings than there were.
TEST(Fixes, TheFixedText) {
    struct Row {
        std::string name, text, fixed;
    };
    const std::vector<Row> rows = {
        {"every trap of a CRLF file", "\xEF\xBB\xBF" "print 1;\r\nprint\t2;\r\nprint 3\r\nexit 3;\r\n",
         "print 1;\nprint 2;\nprint 3;\nexit 3;\n"},
        {"a tab whose fix alone brings a finding", "x\texit 5\nprint 1;", "x\texit 5\nprint 1;"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFprint 1;", "print 1;"},
        {"a line end of many carriage returns", "print 1;\r\r\r\nprint 2;\r\r\n", "print 1;\nprint 2;\n"},
        {"line ends whose fix would let an error run", "print 1;\r\nexit 2.5;\r\n", "print 1;\r\nexit 2.5;\r\n"},
        {"a shielded ; is never added", "print x\\\nprint y;", "print x\\\nprint y;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fixed = fixedText(row.text);
        EXPECT_EQ(fixed, row.fixed);
        EXPECT_EQ(fixedText(fixed), fixed);
    }
    // Codes not wanted are not fixed.
    EXPECT_EQ(fixedText("print\t1;\r\n", [](Code code) { return code != Code::carriageReturn; }), "print 1;\r\n");
}

// The edits of one pass: of the preferred fixes, each that overlaps none taken before it, or
// starts with one (as a plain check against every edit taken finds them); fewer only where
// those together would bring a new finding.
TEST(Fixes, PreferredEditsKeepEachFixThatOverlapsNoneTakenBefore) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\n", "\r\n", "\r", "\t", "\"", "5", "x", "print 1;"};
    std::mt19937 random(23);
    // First a text where the `;` of a joined word would go where CRLF made LF takes a byte away.
    std::vector<std::string> programs = {"print 1;\r\n;print 7\r\nprint 8;"};
    for (int program = 0; program < 2000; ++program) {
        std::string& text = programs.emplace_back(program % 5 == 0 ? "\xEF\xBB\xBF" : "");
        for (int i = 0, count = 1 + static_cast<int>(random() % 24); i < count; ++i) text += parts[random() % parts.size()];
    }
    int fewer = 0;
    for (const std::string& text : programs) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const Analysis analysis = analyse(text);
        std::vector<Edit> expected;
        std::vector<ByteRange> spans;  // of each fix taken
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
                    spans.push_back({fix.edits.front().range.begin, fix.edits.back().range.end});
                }
            }
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
        const std::vector<Edit> taken = preferredEdits(analysis);
        if (taken == expected) continue;
        ++fewer;
        std::sort(spans.begin(), spans.end(), [](ByteRange a, ByteRange b) { return a.begin < b.begin; });
        EXPECT_TRUE(refusalOfFixes(analysis, expected, spans).has_value());
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), taken.begin(), taken.end(),
                                  [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; }));
    }
    EXPECT_LT(fewer, 200);
}

// Over random programs of the bytes that make traps: every evident fix, made alone, mends some
// of its code and brings no error or warning that was not there; all of them made, as the
// fixed text, neither; and fixing the fixed text changes nothing.
TEST(Fixes, RandomProgramsAreMendedWithoutNewFindings) {
    const std::vector<std::string> parts = {"print", "ex", " ", ";", "\n", "\r\n", "\r", "\t", "\"", "\\",
                                            "5", "5abc", "x", "true", "(", "print 1;", "it", "exit 2.5;", "\xEF\xBB\xBF"};
    std::mt19937 random(12);
    int checked = 0;
    int changed = 0;
    // First the texts on which the fuzzer once found a fix that added a finding.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(VORN_SOURCE_DIR "/tests/unit/fixes_found")) {
        std::ifstream file(entry.path(), std::ios::binary);
        found.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(found.empty());
    for (std::size_t program = 0; program < 4000 + found.size(); ++program) {
        std::string text = program < found.size() ? found[program] : program % 7 == 0 ? "\xEF\xBB\xBF" : "";
        for (int i = 0, count = program < found.size() ? 0 : 1 + static_cast<int>(random() % 20); i < count; ++i) {
            text += parts[random() % parts.size()];
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        const Analysis before = analyse(text);
        const std::map<std::string, std::size_t> had = countsOf(before);
        for (const Diagnostic& diagnostic : before.diagnostics()) {
            for (const Fix& fix : diagnostic.fixes) {
                if (!fix.preferred) continue;
                SCOPED_TRACE(std::string(nameOf(diagnostic.code)));
                const std::map<std::string, std::size_t> has = countsOf(analyse(applyEdits(text, fix.edits)));
                const std::string code(nameOf(diagnostic.code));
                EXPECT_LT(countOf(has, code), countOf(had, code));
                EXPECT_EQ(grown(had, has), std::vector<std::string>{});
                ++checked;
            }
        }
        const std::string fixed = fixedText(text);
        EXPECT_EQ(grown(had, countsOf(analyse(fixed))), std::vector<std::string>{});
        EXPECT_EQ(fixedText(fixed), fixed);
        changed += fixed != text;
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(changed, 1000);
}

// Over random programs dense in traps, lookalike quotes and semicolons among them: each pass of
// evident fixes keeps what the run does outside the statements its fixes touch (an exit a fix
// lets run there may end it early), writes no more error lines and does not let the run go on
// past its exit.
TEST(Fixes, EachPassKeepsWhatTheRunDoesOutsideTheFixedStatements) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\n", "\r\n", "\t", "\"", "\\", "5", "5abc", "x",
                                            "print 1;", "exit 2;", "exit 0;", "\xEF\xBB\xBF", "\xC3\xA9", "print\t",
                                            "\xE2\x80\x9C", "\xE2\x80\x9D", "\xC2\xA0", "print \xE2\x80\x9C" "a\xE2\x80\x9D;",
                                            "\xE2\x80\x8B", "\xEF\xBC\x9B"};
    std::mt19937 random(31);
    // First a text whose fixes, each evident alone, once made a lookalike quote open a literal
    // that took in the statements after it, and let an exit run that had not.
    std::vector<std::string> programs = {
        "print\nprint\ttruetrue\xEF\xBB\xBF" "exit 0;\xE2\x80\x9Cprint\texit 2;\\\xC2\xA0\xEF\xBC\x9Btrue\xEF\xBB\xBFprint "
        "\xE2\x80\x9C" "a\xE2\x80\x9D;trueexit 2;print \xE2\x80\x9C" "a\xE2\x80\x9D;\xEF\xBB\xBFx\xE2\x80\x9Cprintexit 2;"
        "print\t\xEF\xBC\x9B" "exit 2;\xEF\xBC\x9B\xEF\xBB\xBF\xE2\x80\x9D"};
    for (int program = 0; program < 3000; ++program) {
        std::string& text = programs.emplace_back();
        for (int i = 0, count = 1 + static_cast<int>(random() % 40); i < count; ++i) text += parts[random() % parts.size()];
    }
    int passes = 0;
    for (const std::string& program : programs) {
        std::string text = program;
        for (int pass = 0; pass < 8; ++pass) {
            SCOPED_TRACE(::testing::PrintToString(text));
            const Analysis before = analyse(text);
            const std::vector<Edit> edits = preferredEdits(before);
            if (edits.empty()) break;
            const std::string fixed = applyEdits(text, edits);
            const Analysis after = analyse(fixed);
            EXPECT_EQ(vorn::testing::runDifference(before, after, vorn::testing::fixesOfPass(before, edits)), "");
            ++passes;
            text = fixed;
        }
        const std::string whole = fixedText(program);
        EXPECT_EQ(fixedText(whole), whole);
    }
    EXPECT_GT(passes, 1500);
}

// A long text is fixed piece by piece, each cut after a statement. Where its pieces stand apart
// (statements of their own, literals across lines, an exit that ends the run), that is the
// text fixed whole, in pieces of a statement or of many.
TEST(Fixes, ALongTextIsFixedPieceByPieceAsAWholeOne) {
    const auto lines = [](std::string_view line, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line;
        return text;
    };
    struct Row {
        std::string name, text;
    };
    const std::vector<Row> rows = {
        {"CRLF prints", lines("print 5;\r\n", 30)},
        {"tabs on CRLF lines", lines("print\tx;\r\n", 30)},
        {"a #! line and a mark", "#!/usr/bin/env vorn\n\xEF\xBB\xBF" + lines("print 1;\r\n", 20)},
        {"CRLF line ends past the exit that they hid", lines("print 1;\r\n", 10) + "exit 0;\r\n" + lines("exit 2.5;\r\n", 10)},
        {"a quote in the #! line, and CRLF line ends past the exit",
         "#!/usr/bin/env vorn \"x\r\n" + lines("print 1;\r\n", 5) + "exit 0;\r\n" + lines("print 2;\r\n", 10)},
        {"a fix that lets an exit run, and leaves a literal open in what no longer runs",
         "x\xE2\x80\x9C\"exit;exit 3;print 2\"print 5;" + lines("print 6;\n", 10)},
        {"CRLF line ends whose fix would let an error run at the end", lines("print\t1;\r\n", 20) + "exit 2.5;\r\n"},
        {"literals across lines", lines("print \"a;\r\nb\";\r\n", 20)},
        {"words joined across lines", lines("print 7\nprint 8;\n", 20)},
        {"lookalike quotes", lines("print \xE2\x80\x9C" "a\xE2\x80\x9D;\n", 20)},
    };
    const auto lineEndsKept = [](Code code) { return code != Code::carriageReturn; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string whole = fixedText(row.text);
        const std::string wholeWithLineEnds = fixedText(row.text, lineEndsKept);
        EXPECT_NE(whole, row.text);
        for (const std::size_t bytes : {1, 16, 100}) {
            EXPECT_EQ(fixedText(row.text, nullptr, {0, bytes}), whole) << bytes << " bytes a piece";
            EXPECT_EQ(fixedText(row.text, lineEndsKept, {0, bytes}), wholeWithLineEnds) << bytes << " bytes a piece, CRLF kept";
        }
    }
}

// Over random programs fixed in pieces of a statement or a few: the fixed text has no more
// errors or warnings of any code than the text had, and CRLF line ends are made LF in every
// piece or in none.
TEST(Fixes, RandomProgramsFixedInPiecesBringNoNewFindings) {
    const std::vector<std::string> parts = {"print", "exit", " ", ";", "\r\n", "\r", "\n", "\t", "\"", "\\", "5", "x",
                                            "print 1;", "exit 3;", "exit 2.5;", "5abc", "\xEF\xBB\xBF", "\xE2\x80\x9C",
                                            "print\t3;\r\n", "print 4;\r\n"};
    const auto lineEnds = [](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = 0; at + 1 < text.size(); ++at) count += text[at] == '\r' && text[at + 1] == '\n';
        return count;
    };
    // A piece whose passes let the run end in it makes its line ends LF, while the text's fix of
    // them is not evident (its other carriage returns stand in literals): every piece keeps them.
    const std::string unmasked = "\"x5abcprint 1;;exitprintprint 4;\r\n\n5abcprint\r\\\r\n\"print\t3;\r\nexit 2.5;x5printexit"
                                 "\xE2\x80\x9C" "exit5\"5\n;\rexit 2.5;exit 3;5print 1;print\t3;\r\n5abc;\\\n\r\n ";
    for (const std::size_t bytes : {1, 5, 60}) {
        EXPECT_EQ(lineEnds(fixedText(unmasked, nullptr, {0, bytes})), lineEnds(unmasked)) << bytes << " bytes a piece";
    }
    std::mt19937 random(47);
    int changed = 0;
    int madeLineFeeds = 0;
    for (int program = 0; program < 2000; ++program) {
        const std::string text = randomProgram(random, parts, 60);
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::map<std::string, std::size_t> had = countsOf(analyse(text));
        for (const std::size_t bytes : {1, 5, 20}) {
            const std::string fixed = fixedText(text, nullptr, {0, bytes});
            const Analysis after = analyse(fixed);
            EXPECT_EQ(grown(had, countsOf(after)), std::vector<std::string>{}) << bytes << " bytes a piece";
            changed += fixed != text;
            if (lineEnds(fixed) >= lineEnds(text)) continue;
            ++madeLineFeeds;
            const std::optional<Diagnostic> left = find(after, "carriage-return");
            EXPECT_TRUE(!left || left->fixes.empty()) << bytes << " bytes a piece: " << ::testing::PrintToString(fixed);
        }
    }
    EXPECT_GT(changed, 3000);
    EXPECT_GT(madeLineFeeds, 1000);
}

// A place in a text after deletions maps back to where it stood before them, as counting the
// deletions one by one tells: over random places, dense and sparse, across the blocks of bits.
TEST(DeletedPlaces, MapBackAsCountingTheDeletionsTells) {
    std::mt19937 random(53);
    constexpr std::size_t size = 5000;
    for (const unsigned sparseness : {1u, 2u, 7u, 100u, 3000u}) {
        const std::size_t shift = random() % 50;
        std::vector<std::size_t> listed;
        DeletedPlaces places(size);
        for (std::size_t at = shift; at < size; ++at) {
            if (random() % sparseness != 0) continue;
            listed.push_back(at);
            places.add(at);
        }
        SCOPED_TRACE(::testing::Message() << "one place in " << sparseness << ", from " << shift);
        std::vector<std::size_t> given;
        places.forEach([&given](std::size_t at) { given.push_back(at); });
        EXPECT_EQ(given, listed);
        std::size_t after = 0;
        auto next = listed.begin();
        for (std::size_t before = shift; before <= size; ++before) {
            if (next != listed.end() && *next == before) {
                ++next;
                continue;
            }
            ASSERT_EQ(places.back(after, shift), before - shift) << "at " << after << " after the deletions";
            ++after;
        }
    }
}

}  // namespace
}  // namespace vorn
