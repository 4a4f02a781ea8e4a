// Lookalike and invisible characters as a user meets them: what the run does before the fix and
// after it, the findings (one for a run of like characters, one for a pair of quotes), the fix,
// whether it is made unasked, and a report that stays small however long the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace vorn {
namespace {

// What the run writes and the status it ends with, as the analysis follows it.
std::string runOf(std::string_view text) {
    const Analysis analysis = analyse(text);
    std::string run;
    for (const Effect& effect : analysis.effects) {
        run += effect.kind == Effect::exit ? "[" + std::to_string(effect.status) + "]" : analysis.lineOf(effect) + "|";
    }
    return run;
}

bool isCharacterCode(Code code) { return code == Code::lookalike || code == Code::invisible || code == Code::directionControl; }

struct Row {
    std::string name, text;
    std::string runBefore;
    std::vector<std::string> codes;  // errors and warnings, in order
    std::string fixed;               // the first character finding's first fix applied
    bool evident;                    // made unasked: --fix makes `fixed`
    std::string runAfter;            // what `fixed` does
};

const std::string noBreakSpace = "\xc2\xa0";
const std::string zeroWidthSpace = "\xe2\x80\x8b";

const std::vector<Row> rows = {
    // A backslash shields one byte: the invisible character stays unseen after it.
    {"an invisible character after a backslash", "print \\" + zeroWidthSpace + "5;", "\\" + zeroWidthSpace + "5|", {"invisible"},
     "print \\5;", false, "\\5|"},
    {"an invisible character shielding a semicolon", "x\\" + zeroWidthSpace + ";", "", {"invisible"}, "x\\;", false, ""},
    {"a lookalike space after a backslash, shielded as a space would be", "print \\" + noBreakSpace + "5;",
     "\\" + noBreakSpace + "5|", {}, "", false, ""},
    // Default-ignorable code points not yet assigned show as nothing all the same.
    {"an unassigned one among the invisible operators", "print\xe2\x81\xa5 5;", "", {"invisible"}, "print 5;", true, "5|"},
    {"an unassigned one among the specials", "print\xef\xbf\xb8 5;", "", {"invisible"}, "print 5;", true, "5|"},
    // A Hangul filler shows as a blank: fixed to a space, not removed.
    {"a Hangul filler", "print\xe3\x85\xa4" "5;", "", {"lookalike"}, "print 5;", true, "5|"},
    {"a halfwidth Hangul filler", "print\xef\xbe\xa0" "5;", "", {"lookalike"}, "print 5;", true, "5|"},
    {"an unassigned tag", "print\xf3\xa0\x80\x82 5;", "", {"invisible"}, "print 5;", true, "5|"},
};

TEST(Characters, EachFindingItsFixAndTheRunAfter) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runOf(row.text), row.runBefore);
        const Analysis analysis = analyse(row.text);
        std::vector<std::string> codes;
        for (const Finding& finding : analysis.findings) {
            if (finding.severity != Severity::hint) codes.emplace_back(nameOf(finding.code));
        }
        EXPECT_EQ(codes, row.codes);
        EXPECT_EQ(fixedText(row.text), row.evident ? row.fixed : row.text);
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            if (!isCharacterCode(diagnostic.code)) continue;
            ASSERT_FALSE(diagnostic.fixes.empty());
            const Fix& fix = diagnostic.fixes.front();
            EXPECT_EQ(fix.preferred, row.evident);
            EXPECT_EQ(applyEdits(row.text, fix.edits), row.fixed);
            EXPECT_EQ(runOf(row.fixed), row.runAfter);
            break;
        }
    }
}

}  // namespace
}  // namespace vorn
