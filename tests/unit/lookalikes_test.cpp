// Characters that look like code and are not: each is found with the code that names it, its
// evident fix (or the one offered) mends it, and the run after the fix does what the text showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <random>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/lookalikes.h"

namespace vorn {
namespace {

// Encodes one code point in one to four bytes: the lead byte takes the top bits, each later byte
// six more under 0x80. U+00A0 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x20 = 0xA0. Shifts bind tighter
// than & and |, so the expressions need no more brackets. Surrogates and values past U+10FFFF are
// not checked for.
std::string utf8(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
    } else if (code < 0x10000) {
        bytes += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    } else {
        bytes += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                  static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    return bytes;
}

// The pieces are views, so a temporary string passed as one must last until the call is done;
// written inside the call's own braces, it does.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

// Keeps the order of the findings and their repeats, so a pair of curly quotes counts as two
// lookalikes. Hints are left out, and a row with no codes may still have some.
std::vector<std::string> codesOf(const Analysis& analysis) {
    std::vector<std::string> codes;
    for (const Finding& finding : analysis.findings) {
        if (finding.severity != Severity::hint) codes.emplace_back(nameOf(finding.code));
    }
    return codes;
}

// What the run writes and the status it ends with, as the analysis follows it.
std::string runOf(const Analysis& analysis) {
    // Each printed line ends in "|" and an exit stands in brackets, so "print 5; exit 3;" gives
    // "5|[3]" and one string compares both output and status.
    std::string run;
    for (const Effect& effect : analysis.effects) {
        run += effect.kind == Effect::exit ? joined({"[", std::to_string(effect.status), "]"}) : joined({analysis.lineOf(effect), "|"});
    }
    return run;
}

// A row with empty codes expects no error or warning, and its last two fields are not looked at.
struct Row {
    std::string name, text;
    std::vector<std::string> codes;  // errors and warnings
    std::string fixed;               // what --fix makes of it
    std::string runAfter;            // what the fixed program does
};

TEST(Lookalikes, TellWhyAProgramDoesOtherThanItShows) {
    const std::vector<Row> rows = {
        {"a no-break space", "print\xc2\xa0" "5;", {"lookalike"}, "print 5;", "5|"},
        {"a zero-width space after print", "print\xe2\x80\x8b 5;", {"invisible"}, "print 5;", "5|"},
        {"an ideographic space", "print 1;\nprint\xe3\x80\x80" "5;", {"lookalike"}, "print 1;\nprint 5;", "1|5|"},
        {"curly quotes", "print \xe2\x80\x9chello world\xe2\x80\x9d;", {"lookalike"}, "print \"hello world\";", "hello world|"},
        {"a Greek question mark", "print 5\xcd\xbe", {"partial-number", "lookalike"}, "print 5;", "5|"},
        {"a Cyrillic i in print", "pr\xd1\x96nt 5;", {"lookalike"}, "print 5;", "5|"},
        {"a fullwidth x in exit", "e\xef\xbd\x98it 3;", {"lookalike"}, "exit 3;", "[3]"},
        {"a mark after a blank first line", "\n\xef\xbb\xbf" "exit 3;", {"invisible"}, "\nexit 3;", "[3]"},
        {"a direction override in a literal", "print \"abc\xe2\x80\xae" "def\";", {"direction-control"},
         "print \"abc\xe2\x80\xae" "def\";", "abc\xe2\x80\xae" "def|"},
        {"a Cyrillic word that is no keyword", "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 5;", {}, "", ""},
        {"a no-break space inside a literal", "print \"a\xc2\xa0" "b\";", {}, "", ""},
        {"a lookalike after an exit, which never runs", "exit 1; print\xc2\xa0" "5;", {}, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Analysis analysis = analyse(row.text);
        EXPECT_EQ(codesOf(analysis), row.codes);
        if (row.codes.empty()) continue;
        const std::string fixed = fixedText(row.text);
        EXPECT_EQ(fixed, row.fixed);
        const Analysis after = analyse(fixed);
        EXPECT_EQ(runOf(after), row.runAfter);
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            EXPECT_EQ(diagnostic.message.find("\xc2\xa0"), std::string::npos) << diagnostic.message;  // shown, never raw
            EXPECT_EQ(diagnostic.message.find("\xe2\x80\xae"), std::string::npos) << diagnostic.message;
        }
    }
}

std::string applied(std::string text, const Fix& fix) {
    for (auto edit = fix.edits.rbegin(); edit != fix.edits.rend(); ++edit) {
        text.replace(edit->range.begin, edit->range.end - edit->range.begin, edit->replacement);
    }
    return text;
}

// `text` with the first fix of each finding but the notes made (a fix that serves two findings is made once).
std::string fixedByEach(const Analysis& analysis, std::string_view text) {
    std::vector<Edit> edits;
    for (const Diagnostic& diagnostic : analysis.diagnostics()) {
        if (diagnostic.fixes.empty() || diagnostic.code == Code::noEffect || diagnostic.code == Code::unreachable) continue;
        for (const Edit& edit : diagnostic.fixes.front().edits) {
            if (std::find(edits.begin(), edits.end(), edit) == edits.end()) edits.push_back(edit);
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
    return applied(std::string(text), Fix{"", edits});
}

// The codes of its findings but the notes of words that do nothing or never run.
std::vector<std::string> findingsOf(const Analysis& analysis) {
    std::vector<std::string> codes;
    for (const Finding& finding : analysis.findings) {
        if (finding.code != Code::noEffect && finding.code != Code::unreachable) codes.emplace_back(nameOf(finding.code));
    }
    return codes;
}

struct Case {
    std::string name, text;
    std::string runBefore;
    std::vector<std::string> codes;
    std::string fixed;         // the text the findings' fixes make
    bool made;                 // --fix makes it unasked
    std::string runAfter;
};

// Characters the security data, the listed few and the marks bring: what the run does, what is
// found, the fix, and what the run does after it.
TEST(Lookalikes, CharactersOfTheSecurityData) {
    const std::vector<Case> cases = {
        {"a dotless i", "pr\u0131nt 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a small roman numeral one", "pr\u2170nt 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a small roman numeral ten", "e\u2179it 3;", "", {"lookalike"}, "exit 3;", true, "[3]"},
        {"an Armenian vo", "pri\u0578t 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a multiplication sign", "e\u00d7it 3;", "", {"lookalike"}, "exit 3;", true, "[3]"},
        {"a mathematical bold p", "\U0001d429rint 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a Latin iota", "pr\u0269nt 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a Cyrillic palochka", "pr\u04cfnt 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a Greek tau", "prin\u03c4 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a Cyrillic te", "prin\u0442 5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a Greek epsilon", "\u03b5xit 3;", "", {"lookalike"}, "exit 3;", true, "[3]"},
        {"a Greek chi", "e\u03c7it 3;", "", {"lookalike"}, "exit 3;", true, "[3]"},
        {"double apostrophes", "print \u02eea b\u02ee;", "\u02eea|", {"lookalike"}, "print \"a b\";", true, "a b|"},
        {"gershayim", "print \u05f4a b\u05f4;", "\u05f4a|", {"lookalike"}, "print \"a b\";", true, "a b|"},
        {"ditto marks", "print \u3003a b\u3003;", "\u3003a|", {"lookalike"}, "print \"a b\";", true, "a b|"},
        {"a fullwidth backslash", "print a\uff3c;b;", "a\uff3c|", {"lookalike"}, "print a\\;b;", true, "a\\;b|"},
        {"a set minus", "print a\u2216;b;", "a\u2216|", {"lookalike"}, "print a\\;b;", true, "a\\;b|"},
        {"a small backslash", "print a\ufe68;b;", "a\ufe68|", {"lookalike"}, "print a\\;b;", true, "a\\;b|"},
        // Offered only: print takes the bracket, and the run writes an error line.
        {"fullwidth parentheses", "print\uff085\uff09;", "", {"lookalike", "lookalike"}, "print(5);", false,
         "Error: Expected a value after print statement|"},
        {"a fullwidth digit", "exit \uff15;", "Error: Unsupported value type|", {"unsupported-value", "lookalike"}, "exit 5;", true, "[5]"},
        // Offered only: the status is out of range.
        {"a fullwidth minus", "exit \uff0d1;", "Error: Unsupported value type|", {"unsupported-value", "lookalike"}, "exit -1;", false, "[-1]"},
        {"a minus sign", "exit \u22121;", "Error: Unsupported value type|", {"unsupported-value", "lookalike"}, "exit -1;", false, "[-1]"},
        {"a fullwidth full stop", "print 1\uff0e5;", "1|", {"partial-number", "lookalike"}, "print 1.5;", true, "1.5|"},
        {"a fullwidth comma", "print 5\uff0cprint 6", "5|", {"partial-number", "lookalike"}, "print 5,print 6", true, "5|6|"},
        {"an emoji selector after print", "print\ufe0f 5;", "", {"invisible"}, "print 5;", true, "5|"},
        {"a text selector after print", "print\ufe00 5;", "", {"invisible"}, "print 5;", true, "5|"},
        {"a supplementary selector after print", "print\U000e0100 5;", "", {"invisible"}, "print 5;", true, "5|"},
        {"a braille blank", "print\u28005;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a vertical tab", "print\v5;", "", {"lookalike"}, "print 5;", true, "5|"},
        {"a form feed", "print\f5;", "", {"lookalike"}, "print 5;", true, "5|"},
        // Not only in the first word: a word with no other byte past ASCII is looked into too.
        {"a vertical tab in a later word", "print 1; print\v5;", "1|", {"lookalike"}, "print 1; print 5;", true, "1|5|"},
        {"form feeds in a row, one finding", "print 1; print\f\f\f5;", "1|", {"lookalike"}, "print 1; print 5;", true, "1|5|"},
        // Visible, so a hint, and its removal only offered: the mark may be meant.
        {"an acute accent on print", "print\u0301 5;", "", {"marked-keyword"}, "print 5;", false, "5|"},
        // What is not found: a selector after an emoji, a word of Cyrillic letters, a mark in a literal.
        {"an emoji selector after a heart", "print \u2764\ufe0f;", "\u2764\ufe0f|", {}, "", true, ""},
        {"a Russian word with lookalike letters", "print \u0417\u0430;", "\u0417\u0430|", {}, "", true, ""},
        {"an accent in a literal", "print \"print\u0301\";", "print\u0301|", {}, "", true, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name + " in " + ::testing::PrintToString(row.text));
        const Analysis analysis = analyse(row.text);
        EXPECT_EQ(runOf(analysis), row.runBefore);
        EXPECT_EQ(findingsOf(analysis), row.codes);
        if (row.codes.empty()) {
            EXPECT_EQ(fixedText(row.text), row.text);
            continue;
        }
        const std::string fixed = fixedByEach(analysis, row.text);
        EXPECT_EQ(fixed, row.fixed);
        EXPECT_EQ(fixedText(row.text) == fixed, row.made);
        EXPECT_EQ(runOf(analyse(fixed)), row.runAfter);
    }
}

// A program in which a character of the table would pass for code, and the same program as it
// looks: with the character made the ASCII one it looks like, or removed.
struct Passing {
    std::string text, ascii;
    bool evident = true;  // the fix is made unasked; else it is only offered
};

Passing passingFor(const Lookalike& entry) {
    const std::string c = utf8(entry.code);
    const std::string a(entry.ascii);
    const auto both = [&](std::initializer_list<std::string_view> before, std::string_view middle,
                          std::initializer_list<std::string_view> after, bool evident = true) {
        Passing passing{joined(before), joined(before), evident};
        passing.text += c;
        passing.ascii += middle;
        for (const std::string_view piece : after) passing.text += piece, passing.ascii += piece;
        return passing;
    };
    switch (entry.kind) {
        case LookalikeKind::space: return both({"print"}, " ", {"5;"});
        case LookalikeKind::quote: {
            Passing passing{joined({"print ", c, "a b", c, ";"}), "print \"a b\";"};
            return passing;
        }
        case LookalikeKind::semicolon: return both({"print 5"}, ";", {" exit 3;"});
        case LookalikeKind::invisible:
        case LookalikeKind::variation: return both({"print"}, "", {" 5;"});
        case LookalikeKind::backslash: return both({"print a"}, "\\", {";b;"});
        case LookalikeKind::punctuation: return both({"print 5 "}, a, {" print 6;"});
        case LookalikeKind::direction: return both({"print \"a"}, a, {"b\";"}, false);
        case LookalikeKind::letter: {
            for (const std::string_view keyword : {"print", "exit", "fun"}) {
                const std::size_t at = keyword.find(a);
                if (at == std::string_view::npos) continue;
                const std::string_view operand = keyword == "print" ? " 5;" : keyword == "exit" ? " 3;" : "; print 1;";
                return both({keyword.substr(0, at)}, a, {keyword.substr(at + 1), operand});
            }
            break;
        }
        case LookalikeKind::digit:
            if (a == "-" || a == "+") return both({"print "}, a, {"3;"});
            if (a == ".") return both({"print 1"}, a, {"5;"});
            if (a == "*" || a == "/") return both({"print 1; "}, a, {"; print 2;"});
            return both({"exit 1"}, a, {";"});
    }
    ADD_FAILURE() << "no program for " << entry.name;
    return {};
}

Code codeOfKind(LookalikeKind kind) {
    if (kind == LookalikeKind::invisible || kind == LookalikeKind::variation) return Code::invisible;
    return kind == LookalikeKind::direction ? Code::directionControl : Code::lookalike;
}

// Every character of the tables, in the program where it would pass for code: found with the
// code of its kind, its fix makes the program as it looks, made unasked where it is evident, and
// the fixed program does what the one in ASCII does.
TEST(Lookalikes, EveryCharacterOfTheTable) {
    for (const Lookalike& entry : lookalikes()) {
        const Passing passing = passingFor(entry);
        SCOPED_TRACE(std::string(entry.name) + " in " + ::testing::PrintToString(passing.text));
        const Analysis analysis = analyse(passing.text);
        const Code code = codeOfKind(entry.kind);
        std::optional<Diagnostic> found;
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            if (diagnostic.code == code && !found) found = diagnostic;
        }
        ASSERT_TRUE(found.has_value());
        ASSERT_FALSE(found->fixes.empty());
        EXPECT_EQ(applied(passing.text, found->fixes.front()), passing.ascii);
        const std::string fixed = fixedText(passing.text);
        EXPECT_EQ(fixed, passing.evident ? passing.ascii : passing.text);
        EXPECT_EQ(runOf(analyse(applied(passing.text, found->fixes.front()))), runOf(analyse(passing.ascii)));
    }
}

// Over random programs dense in the characters of the security data: a fixed text is fixed for
// good, and has no more errors or warnings of any code than the text had.
TEST(Lookalikes, RandomProgramsOfLookalikesAreFixedForGood) {
    std::vector<std::string> parts = {"print", "exit", "fun", " ", ";", "\"", "\\", "5", "-", "1", ".", "x", "\n", "print 1;"};
    for (const char32_t code : {0x0131, 0x2170, 0x2179, 0x0578, 0x00D7, 0x1D429, 0x0269, 0x04CF, 0x03C4, 0x0442, 0x03B5, 0x03C7,
                                0x02EE, 0x05F4, 0x3003, 0xFF3C, 0x2216, 0xFE68, 0xFF08, 0xFF09, 0xFF15, 0xFF0D, 0x2212, 0xFF0E,
                                0xFF0C, 0xFE0F, 0xFE00, 0xE0100, 0x2800, 0x000B, 0x000C, 0x0301}) {
        parts.push_back(utf8(code));
    }
    const auto counts = [](const Analysis& analysis) {
        std::map<std::string, int> byCode;
        for (const Finding& finding : analysis.findings) {
            if (finding.severity != Severity::hint) ++byCode[std::string(nameOf(finding.code))];
        }
        return byCode;
    };
    std::mt19937 random(7);
    for (int program = 0; program < 3000; ++program) {
        std::string text;
        for (int i = 0, count = 1 + static_cast<int>(random() % 20); i < count; ++i) text += parts[random() % parts.size()];
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string fixed = fixedText(text);
        EXPECT_EQ(fixedText(fixed), fixed);
        const std::map<std::string, int> before = counts(analyse(text));
        for (const auto& [code, count] : counts(analyse(fixed))) {
            EXPECT_LE(count, before.count(code) ? before.at(code) : 0) << code << " in " << ::testing::PrintToString(fixed);
        }
    }
}

}  // namespace
}  // namespace vorn
