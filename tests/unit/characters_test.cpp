// Lookalike and invisible characters as a user meets them: what the run does before the fix and
// after it, the findings (one for a run of like characters, one for a pair of quotes), the fix,
// whether it is made unasked, and a report that stays small however long the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/traps.h"
#include "analysis/visible.h"

namespace vorn {
namespace {

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// What the run writes and the status it ends with, as the analysis follows it.
std::string runOf(std::string_view text) {
    const Analysis analysis = analyse(text);
    std::string run;
    for (const Effect& effect : analysis.effects) {
        if (effect.kind == Effect::exit) {
            run.append("[").append(std::to_string(effect.status)).append("]");
        } else {
            run.append(analysis.lineOf(effect)).append("|");
        }
    }
    return run;
}

bool isCharacterCode(Code code) { return code == Code::lookalike || code == Code::invisible || code == Code::directionControl; }

struct Row {
    std::string name, text;
    std::string runBefore;
    std::vector<std::string> codes;  // errors and warnings, in order
    std::string fixed;               // what --fix makes; where nothing is evident, what the first fix makes
    bool evident;                    // the fixes are made unasked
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
    // A run of like characters is one finding, mended whole by one fix.
    {"a run of no-break spaces", "print" + repeated(noBreakSpace, 1000) + "5;", "", {"lookalike"}, "print 5;", true, "5|"},
    {"a run of zero-width spaces", "print" + repeated(zeroWidthSpace, 1000) + " 5;", "", {"invisible"}, "print 5;", true, "5|"},
    {"a run of mixed invisibles", "print\xe2\x80\x8b\xe2\x80\x8c\xc2\xad 5;", "", {"invisible"}, "print 5;", true, "5|"},
    // A pair of lookalike quotes is one finding, with one fix, whatever stands between them.
    {"curly quotes around a semicolon", "print \xe2\x80\x9c" "a;b\xe2\x80\x9d;", "\xe2\x80\x9c" "a|", {"lookalike"}, "print \"a;b\";", true, "a;b|"},
    {"two pairs on a line", "print \xe2\x80\x9c" "a\xe2\x80\x9d; print \xe2\x80\x9c" "b c\xe2\x80\x9d;", "\xe2\x80\x9c" "a\xe2\x80\x9d|\xe2\x80\x9c" "b|",
     {"lookalike", "lookalike"}, "print \"a\"; print \"b c\";", true, "a|b c|"},
    {"a line feed parts quotes", "print \xe2\x80\x9c" "a;\nprint b\xe2\x80\x9d;", "\xe2\x80\x9c" "a|b\xe2\x80\x9d|", {"lookalike", "lookalike"},
     "print \"a;\nprint b\xe2\x80\x9d;", false, "\"a;print b\xe2\x80\x9d;|"},
    // A variation selector after an ASCII letter or digit changes the keyword or number; after
    // a character with forms to choose it is left alone.
    {"a Mongolian free variation selector after print", "print\xe1\xa0\x8b 5;", "", {"invisible"}, "print 5;", true, "5|"},
    {"a variation selector after a digit", "print 5\xef\xb8\x80;", "5|", {"partial-number", "invisible"}, "print 5;", true, "5|"},
    {"a Mongolian free variation selector after a Mongolian letter", "print \xe1\xa0\xa0\xe1\xa0\x8b;", "\xe1\xa0\xa0\xe1\xa0\x8b|", {}, "",
     false, ""},
    {"an emoji's variation selector", "print \xe2\x9d\xa4\xef\xb8\x8f;", "\xe2\x9d\xa4\xef\xb8\x8f|", {}, "", false, ""},
    {"an unassigned tag", "print\xf3\xa0\x80\x82 5;", "", {"invisible"}, "print 5;", true, "5|"},
};

// The columns a terminal gives a character, for the caret under a report's source line, from
// the Unicode data whatever the C library's locales.
TEST(Characters, ColumnsAreThoseOfTheUnicodeData) {
    struct Width {
        const char* name;
        char32_t code;
        std::size_t columns;
    };
    const std::vector<Width> widths = {
        {"a letter", U'A', 1},
        {"an accented letter", U'\u00e9', 1},
        {"a combining acute accent", U'\u0301', 0},
        {"an enclosing circle", U'\u20dd', 0},
        {"a zero width space", U'\u200b', 0},
        {"a soft hyphen, which shows", U'\u00ad', 1},
        {"a Hangul jamo vowel that joins its syllable", U'\u1160', 0},
        {"a Hangul syllable", U'\uac00', 2},
        {"a CJK ideograph", U'\u4e00', 2},
        {"a fullwidth letter", U'\uff21', 2},
        {"a halfwidth katakana", U'\uff76', 1},
        {"an emoji", U'\U0001f600', 2},
        {"a language tag", U'\U000e0001', 0},
        {"a code point not yet assigned", U'\U0010fffd', 1},
    };
    for (const Width& width : widths) EXPECT_EQ(columnsOfCharacter(width.code), width.columns) << width.name;
}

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
        EXPECT_EQ(runOf(row.fixed), row.runAfter);
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            if (!isCharacterCode(diagnostic.code)) continue;
            ASSERT_FALSE(diagnostic.fixes.empty());
            const Fix& fix = diagnostic.fixes.front();
            EXPECT_EQ(fix.preferred, row.evident);
            if (!row.evident) {
                EXPECT_EQ(applyEdits(row.text, fix.edits), row.fixed);
            }
            break;
        }
    }
}

// However many lookalikes a word holds, apart or in runs, its report stays small: a bounded
// number of findings, each of a few hundred bytes; the last told stands for the rest.
TEST(Characters, AReportIsBoundedByTheWordNotByItsCharacters) {
    for (const std::string& text : {"print" + repeated(noBreakSpace, 10000) + "5;", "print" + repeated("a" + noBreakSpace, 1000) + "5;",
                                    "print" + repeated(zeroWidthSpace + "a" + noBreakSpace, 1000) + "5;"}) {
        const Analysis analysis = analyse(text);
        const std::vector<Diagnostic> diagnostics = analysis.diagnostics();
        EXPECT_LE(diagnostics.size(), charactersToldAWord + 1);  // with the no-effect note
        std::size_t bytes = 0;
        for (const Diagnostic& diagnostic : diagnostics) {
            bytes += diagnostic.message.size();
            for (const Fix& fix : diagnostic.fixes) {
                for (const Edit& edit : fix.edits) bytes += edit.replacement.size() + 16;
            }
        }
        EXPECT_LE(bytes, diagnostics.size() * 800) << diagnostics.front().message;
        if (diagnostics.size() > 2) {
            EXPECT_NE(diagnostics[charactersToldAWord - 1].message.find("more such characters of the word are told once this is fixed"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vorn
