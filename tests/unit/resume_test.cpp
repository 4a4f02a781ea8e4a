// The analysis resumed after an edit against a fresh analysis of the edited text.
#include "analysis/resume.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis_listing.h"
#include "parser/splitter.h"

namespace vorn {
namespace {

TEST(ChangeBetween, LeavesOutTheCommonStartAndEnd) {
    struct Case {
        std::string before;
        std::string after;
        TextChange change;
    };
    const std::vector<Case> cases = {
        {"print 1;", "print 12;", {7, 0, 1}},
        {"print 12;", "print 1;", {7, 1, 0}},
        {"aaaa", "aa", {2, 2, 0}},  // the start and the end never overlap
        {"", "x", {0, 0, 1}},
        {"same", "same", {4, 0, 0}},
        {"abc", "xyz", {0, 3, 3}},
        {std::string(9000, 'a') + "b" + std::string(9000, 'c'),
         std::string(9000, 'a') + std::string(9000, 'c'),
         {9000, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 20) + " -> " + c.after.substr(0, 20));
        EXPECT_EQ(changeBetween(c.before, c.after), c.change);
    }
}

// Changes that move what the text as a whole decides: where the run reads from (a "#!" line),
// where it ends (an exit), and so which carriage returns count and which words no run reaches.
TEST(Reanalyse, FollowsWhatTheTextAsAWholeDecides) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string statements = std::string(40, ';');  // resume points before the change
    const std::vector<Case> cases = {
        {"a #! line cut short, its return now read", "#!abc\r\nprint 1;", "#!defg\nabc\r\nprint 1;"},
        {"a return put in", statements + "print 1;\n", statements + "print 1;\r\n"},
        {"the only return taken out", statements + "print 1;\r\nprint 2;", statements + "print 1;\nprint 2;"},
        {"an exit put in before the returns", statements + "x;\r\nprint 1;\r\n", statements + "exit 1;x;\r\nprint 1;\r\n"},
        {"the exit taken out", statements + "exit 1;x;\r\nprint 1;\r\n", statements + "x;\r\nprint 1;\r\n"},
        {"a word put in after the exit", statements + "exit 1; x;", statements + "exit 1; x y;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Analysis analysis;
        analysis.resumeSpacing = 8;
        analyse(c.before, analysis);
        reanalyse(c.after, changeBetween(c.before, c.after), analysis);
        const std::string resumed = listingOf(analysis);
        const std::string made = listingOf(analyse(c.after));
        EXPECT_TRUE(resumed == made) << firstDifferenceOf(resumed, made);
    }
}

// Texts dense in what makes the analysis of a statement depend on others: quotes, lookalike
// quotes, backslashes, line feeds that cut words, runs of no effect, exits, carriage returns and
// byte-order marks; and edits of any length anywhere, several after another, each resumed from
// the resume points the one before left.
TEST(Reanalyse, GivesWhatAFreshAnalysisOfTheEditedTextGives) {
    const std::vector<std::string> pieces = {"print",
                                             "exit",
                                             " ",
                                             ";",
                                             ";",
                                             ";\n",
                                             "\n",
                                             "\r\n",
                                             "\t",
                                             "\"",
                                             "\\",
                                             "5",
                                             "5abc",
                                             "x",
                                             "y;",
                                             "exit 2;",
                                             "print 1;",
                                             "print 2; ",
                                             "\xD1\x80rint",
                                             "\xE2\x80\x8B",
                                             "\xEF\xBB\xBF",
                                             "\xE2\x80\x9C",
                                             "\xE2\x80\x9D",
                                             "#!",
                                             "\xC2\xA0",
                                             "-"};
    std::mt19937 random(41);
    const auto piecesOf = [&](unsigned most) {
        std::string made;
        for (unsigned i = 0, count = random() % (most + 1); i < count; ++i)
            made += pieces[random() % pieces.size()];
        return made;
    };
    int resumedAfterTheStart = 0;  // edits read again from a resume point past the text's start
    int stoppedBeforeTheEnd = 0;   // and whose reading stopped before the text's end
    for (int program = 0; program < 1500; ++program) {
        // Each version of the text lives while an analysis views it: a deque moves none of them.
        std::deque<std::string> versions{piecesOf(120)};
        Analysis analysis;
        analysis.resumeSpacing = 1 + random() % 48;
        analyse(versions.back(), analysis);
        for (int edit = 0; edit < 6; ++edit) {
            const std::string& text = versions.back();
            const std::size_t begin = random() % (text.size() + 1);
            const std::size_t removed = std::min<std::size_t>(
                text.size() - begin, random() % 3 == 0 ? random() % 40 : random() % 3);
            const std::string replacement =
                random() % 4 == 0 ? std::string() : piecesOf(random() % 2 == 0 ? 2 : 12);
            const std::string expected = text.substr(0, begin) + replacement + text.substr(begin + removed);
            SCOPED_TRACE(::testing::PrintToString(text) + " -> " + ::testing::PrintToString(expected));
            const TextChange change = changeBetween(text, expected);
            // Every other edit is made in place, as the server makes them: the analysis then views
            // a text that already holds the edit, and reads of the text before must not need it.
            const bool inPlace = edit % 2 == 1;
            std::string& edited = versions.emplace_back(inPlace ? text : expected);
            Reread reread;
            if (inPlace) {
                edited.reserve(expected.size());
                analysis.text = edited;
                const std::string taken = edited.substr(change.begin, change.removed);
                const std::size_t firstRead = firstSplitByte(edited, TextForm::fileContents);
                edited.replace(change.begin, change.removed, expected.substr(change.begin, change.added));
                reread = reanalyse(edited, change, {taken, firstRead}, analysis);
            } else {
                reread = reanalyse(edited, change, analysis);
            }
            Analysis fresh;
            analyse(edited, fresh);
            const std::string resumed = listingOf(analysis);
            const std::string made = listingOf(fresh);
            ASSERT_TRUE(resumed == made) << firstDifferenceOf(resumed, made);
            resumedAfterTheStart += reread.from > 0 ? 1 : 0;
            stoppedBeforeTheEnd += reread.to < edited.size() ? 1 : 0;
        }
    }
    EXPECT_GT(resumedAfterTheStart, 2000);
    EXPECT_GT(stoppedBeforeTheEnd, 2000);
}

}  // namespace
}  // namespace vorn
