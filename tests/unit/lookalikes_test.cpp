// Characters that look like code and are not: each is found with the code that names it, its
// evident fix (or the one offered) mends it, and the run after the fix does what the text showed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/lookalikes.h"

namespace vorn {
namespace {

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

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

std::vector<std::string> codesOf(const Analysis& analysis) {
    std::vector<std::string> codes;
    for (const Finding& finding : analysis.findings) {
        if (finding.severity != Severity::hint) codes.emplace_back(nameOf(finding.code));
    }
    return codes;
}

// What the run writes and the status it ends with, as the analysis follows it.
std::string runOf(const Analysis& analysis) {
    std::string run;
    for (const Effect& effect : analysis.effects) {
        run += effect.kind == Effect::exit ? joined({"[", std::to_string(effect.status), "]"}) : joined({analysis.lineOf(effect), "|"});
    }
    return run;
}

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

// Every character of the table, in the program where it would pass for code: found, fixed as
// its kind says, and the fixed program does what the text showed.
TEST(Lookalikes, EveryCharacterOfTheTable) {
    for (const Lookalike& entry : lookalikes()) {
        const std::string character = utf8(entry.code);
        SCOPED_TRACE(std::string(entry.name));
        std::string text;
        std::string wanted;  // what the fixed program does
        switch (entry.kind) {
            case LookalikeKind::space: text = joined({"print", character, "5;"}); wanted = "5|"; break;
            case LookalikeKind::quote: text = joined({"print ", character, "a b", character, ";"}); wanted = "a b|"; break;
            case LookalikeKind::semicolon: text = joined({"print 5", character, " exit 3;"}); wanted = "5|[3]"; break;
            case LookalikeKind::invisible: text = joined({"print", character, " 5;"}); wanted = "5|"; break;
            case LookalikeKind::letter: {
                const bool inExit = std::string_view("print").find(entry.ascii) == std::string_view::npos;
                std::string keyword = inExit ? "exit" : "print";
                keyword.replace(keyword.find(entry.ascii), 1, character);
                text = joined({keyword, inExit ? " 3;" : " 5;"});
                wanted = inExit ? "[3]" : "5|";
                break;
            }
            case LookalikeKind::direction: text = joined({"print \"a", character, "b\";"}); wanted = joined({"a", character, "b|"}); break;
        }
        const Analysis analysis = analyse(text);
        const Code code = entry.kind == LookalikeKind::invisible   ? Code::invisible
                          : entry.kind == LookalikeKind::direction ? Code::directionControl
                                                                   : Code::lookalike;
        bool found = false;
        for (const Finding& finding : analysis.findings) found = found || finding.code == code;
        EXPECT_TRUE(found) << ::testing::PrintToString(text);
        const std::string fixed = fixedText(text);
        if (entry.kind == LookalikeKind::direction) {
            EXPECT_EQ(fixed, text);  // offered only: a literal may mean it
        }
        EXPECT_EQ(runOf(analyse(fixed)), wanted) << ::testing::PrintToString(text) << " fixed as " << ::testing::PrintToString(fixed);
    }
}

}  // namespace
}  // namespace vorn
