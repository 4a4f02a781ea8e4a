// The analysis: each diagnostic code raised where it must be and nowhere else, and, over every
// program of the suite, tokens and predicted output exactly as the run gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "driver/console.h"
#include "driver/run.h"
#include "parser/parser.h"
#include "parser/splitter_plain.h"
#include "support.h"

namespace vorn {
namespace {

struct Expected {
    std::string code;
    Severity severity;
    ByteRange range;
};

struct DiagnosticCase {
    std::string name;
    std::string text;
    std::vector<Expected> diagnostics;  // every diagnostic, hints included, in order
};

const std::vector<DiagnosticCase> diagnosticCases = {
    {"a clean program", "print 5; exit 0;", {}},
    {"missing value: a keyword operand", "print exit;",
     {{"missing-value", Severity::error, {6, 10}}}},
    {"missing value: exit takes print", "exit print; print 1;",
     {{"missing-value", Severity::error, {5, 10}}}},
    {"missing value: print ends its statement", "print; print 1;",
     {{"missing-value", Severity::warning, {0, 5}}}},
    {"missing value: exit at the end of the text", "print 1; exit",
     {{"missing-value", Severity::warning, {9, 13}}}},
    {"unsupported value: exit with a decimal", "exit 2.5; print 1;",
     {{"unsupported-value", Severity::error, {5, 8}}}},
    {"unsupported value: exit with a string", "exit \"3\";",
     {{"unsupported-value", Severity::error, {5, 8}}}},
    {"partial number: letters after digits", "print 5abc;",
     {{"partial-number", Severity::warning, {6, 10}}}},
    {"partial number: information", "print information;",
     {{"partial-number", Severity::warning, {6, 17}}}},
    {"partial number: an exponent out of range", "exit 1e999;",
     {{"partial-number", Severity::warning, {5, 10}}}},
    {"an exit status the shell sees otherwise", "exit 256;",
     {{"exit-status-range", Severity::warning, {5, 8}}}},
    {"a negative exit status", "exit -1;",
     {{"exit-status-range", Severity::warning, {5, 7}}}},
    {"exit statuses the shell sees as they are", "exit 255; exit 0;",
     {{"unreachable", Severity::hint, {10, 16}}}},
    {"whole numbers are not partial", "print 5; print 3.25; print 0x1f; print inf; print 1e5;", {}},
    {"joined words", "print 5\nprint 6;",
     {{"partial-number", Severity::warning, {6, 13}},
      {"joined-words", Severity::warning, {6, 13}},
      {"no-effect", Severity::hint, {14, 15}}}},
    {"a line feed after a word or a semicolon joins nothing", "print\n 5;\nprint 6;", {}},
    {"carriage returns, counted once", "print 1;\r\nprint 2;\r\n",
     {{"carriage-return", Severity::warning, {8, 9}},
      {"no-effect", Severity::hint, {8, 19}}}},
    {"byte-order mark", "\xEF\xBB\xBFprint 1;",
     {{"byte-order-mark", Severity::warning, {0, 3}},
      {"no-effect", Severity::hint, {0, 10}}}},
    {"tab in a word", "print\t5;",
     {{"no-effect", Severity::hint, {0, 7}},
      {"tab-in-word", Severity::warning, {5, 6}}}},
    {"a tab inside a literal is text", "print \"a\tb\";", {}},
    {"literal line break", "print \"a\nb\";",
     {{"literal-line-break", Severity::warning, {8, 9}}}},
    {"unterminated literal", "print \"abc; exit 1;",
     {{"unterminated-literal", Severity::warning, {6, 19}}}},
    {"a closed literal runs nowhere", "print \"abc\"; print 1;", {}},
    {"no effect: one hint per run", "fun main ( ) { print 1; }",
     {{"no-effect", Severity::hint, {0, 14}},
      {"no-effect", Severity::hint, {24, 25}}}},
    {"unreachable after exit, and nothing else there", "exit 3; print 5abc; print;",
     {{"unreachable", Severity::hint, {8, 25}}}},
    {"an exit that fails reaches on", "exit 2.5; exit 1; x",
     {{"unsupported-value", Severity::error, {5, 8}},
      {"unreachable", Severity::hint, {18, 19}}}},
    {"an interpreter line is skipped", "#!/usr/bin/env vorn\nprint 1;", {}},
    {"a word joined across a CRLF line end", "a\r\nb;",
     {{"joined-words", Severity::warning, {0, 4}},
      {"no-effect", Severity::hint, {0, 4}},
      {"carriage-return", Severity::warning, {1, 2}}}},
    {"a literal joined to the next line across a CRLF line end", "print \"a\"\r\nprint \"b\";\r\n",
     {{"joined-words", Severity::warning, {6, 16}},
      {"carriage-return", Severity::warning, {9, 10}},
      {"no-effect", Severity::hint, {17, 22}}}},
    {"a tab right after a backslash", "print \\\t5;",
     {{"tab-in-word", Severity::warning, {7, 8}}}},
    {"a tab after a backslash that ends a line", "x\\\n\tprint 1;",
     {{"joined-words", Severity::warning, {0, 9}},
      {"no-effect", Severity::hint, {0, 11}},
      {"tab-in-word", Severity::warning, {3, 4}}}},
    {"a byte-order mark after the interpreter line", "#!/usr/bin/env vorn\n\xEF\xBB\xBFprint 1;",
     {{"byte-order-mark", Severity::warning, {20, 23}},
      {"no-effect", Severity::hint, {20, 30}}}},
    {"a joined exit status, and nothing after it", "exit 1\n2;",
     {{"joined-words", Severity::warning, {5, 8}}}},
    {"after a certain exit only unreachable: a carriage return", "exit 1; x\r",
     {{"unreachable", Severity::hint, {8, 10}}}},
    {"after a certain exit only unreachable: a tab", "exit 1; a\tb;",
     {{"unreachable", Severity::hint, {8, 11}}}},
    {"one literal-line-break a literal", "print \"a\nb\nc\";",
     {{"literal-line-break", Severity::warning, {8, 9}}}},
    {"one literal-line-break each literal of a word", "print \"a\nb\"\"c\nd\";",
     {{"literal-line-break", Severity::warning, {8, 9}},
      {"literal-line-break", Severity::warning, {13, 14}}}},
    {"one joined-words a word", "print 1\n2\n3;",
     {{"joined-words", Severity::warning, {6, 11}}}},
    {"an unterminated literal that ends in a line feed", "print \"abc\n",
     {{"unterminated-literal", Severity::warning, {6, 11}}}},
};

TEST(Analysis, RaisesEachDiagnosticExactlyWhereItApplies) {
    for (const DiagnosticCase& row : diagnosticCases) {
        SCOPED_TRACE(row.name);
        const Analysis analysis = analyse(row.text);
        // Every finding, those told inside their cause's too.
        std::vector<Diagnostic> diagnostics;
        for (const Finding& finding : analysis.findings) diagnostics.push_back(analysis.diagnosticOf(finding));
        std::string seen;
        for (const Diagnostic& d : diagnostics) {
            seen += std::string(nameOf(d.code)) + " [" + std::to_string(d.range.begin) + ", " + std::to_string(d.range.end) + ") " + d.message + "\n";
        }
        SCOPED_TRACE(seen);
        EXPECT_EQ(diagnostics.size(), row.diagnostics.size());
        if (diagnostics.size() != row.diagnostics.size()) continue;
        for (std::size_t i = 0; i < row.diagnostics.size(); ++i) {
            const Diagnostic& got = diagnostics[i];
            SCOPED_TRACE(std::string(nameOf(got.code)) + ": " + got.message);
            EXPECT_EQ(nameOf(got.code), row.diagnostics[i].code);
            EXPECT_EQ(got.severity, row.diagnostics[i].severity);
            EXPECT_EQ(got.range, row.diagnostics[i].range);
            EXPECT_FALSE(got.message.empty());
            EXPECT_EQ(analysis.messageOf(analysis.findings[i]), got.message);
            EXPECT_EQ(got.unnecessary, got.code == Code::noEffect || got.code == Code::unreachable);
        }
    }
}

TEST(Analysis, MessagesSayWhatTheRunDoes) {
    EXPECT_EQ(analyse("print 5abc;").diagnostics().at(0).message,
              "prints 5: only `5` of `5abc` is read as a number");
    EXPECT_EQ(analyse("exit 2.5;").diagnostics().at(0).message,
              "exit needs an integer, and `2.5` is a decimal: the run writes \"Error: Unsupported value type\"");
    EXPECT_EQ(analyse("print 1;\r\nprint 2;\r\n").diagnostics().at(0).message.substr(0, 31),
              "2 carriage returns are in words");
    EXPECT_EQ(analyse("exit 300e999;").diagnostics().at(0).message,
              "exits with status 44: `300e999` is out of the range of a decimal, so only `300` is read, as an integer");
    EXPECT_EQ(analyse("print 1e-400;").diagnostics().at(0).message,
              "prints 1: `1e-400` is out of the range of a decimal, so only `1` is read, as an integer");
    EXPECT_EQ(analyse("exit 256;").diagnostics().at(0).message,
              "exit 256 ends the run with a status the shell sees as 0: only its low eight bits reach it");
    // What a word in lookalike digits reads as is shown as its word is, a tab in it too.
    EXPECT_EQ(analyse("x \t\xEF\xBC\x95;").diagnostics().at(0).message,
              "`\\t\xEF\xBC\x95` is not \\t5: U+FF15 FULLWIDTH DIGIT FIVE is not 5, so the word is no number");
    EXPECT_EQ(analyse("print 7\nprint 8;").diagnostics().at(0).message,
              "a line feed does not separate words: the pieces on these lines are one word, `7print`: "
              "is a `;` missing after `7`? With it, the next line is a statement of its own, which runs");
    // The carriage-return warning names the word this file's first carriage return is in.
    const std::string returnIn = "1 carriage return is in words (CRLF line ends?): a carriage return is a byte like a letter, so ";
    struct Row {
        std::string text, ending;
    };
    for (const Row& row : {Row{"print 1;\r\nprint 2;", "`\\rprint` is no keyword"},
                           Row{"print 1;\r\nexit 2;", "`\\rexit` is no keyword"},
                           Row{"a,\r\nprint 2;", "`\\rprint` is no keyword"},  // not the comma that ends there
                           Row{"print x\r;", "`x\\r` is not `x`"},
                           Row{"print 1;\r", "`\\r` is a word of its own"}}) {
        SCOPED_TRACE(row.text);
        const std::vector<Diagnostic> told = analyse(row.text).diagnostics();
        const auto returns = std::find_if(told.begin(), told.end(), [](const Diagnostic& d) { return d.code == Code::carriageReturn; });
        ASSERT_NE(returns, told.end());
        EXPECT_EQ(returns->message, returnIn + row.ending);
    }
}

// The diagnostics of a text as "code" or "code[related codes]", in order.
std::string toldOf(std::string_view text) {
    std::string told;
    for (const Diagnostic& diagnostic : analyse(text).diagnostics()) {
        if (!told.empty()) told += ' ';
        told += nameOf(diagnostic.code);
        for (std::size_t i = 0; i < diagnostic.related.size(); ++i) {
            told += i == 0 ? '[' : ',';
            told += nameOf(diagnostic.related[i].code);
        }
        if (!diagnostic.related.empty()) told += ']';
    }
    return told;
}

TEST(Analysis, AConsequenceIsToldInsideItsCause) {
    struct Row {
        std::string_view text, told;
    };
    for (const Row& row : {
             Row{"print 5\nprint 6;", "joined-words[partial-number] no-effect"},  // 6 is a word of its own
             Row{"print\nexit 1;", "joined-words[no-effect]"},
             Row{"print ex\nit;", "joined-words[missing-value]"},
             Row{"print\u00a05;", "lookalike[no-effect]"},
             Row{"print 5\u037e\n", "lookalike[partial-number]"},
             Row{"pr\u0456nt 5;", "lookalike[no-effect]"},
             Row{"print \u201chello world\u201d;", "lookalike[no-effect]"},  // one pair; `world”` does nothing
             Row{"\n\ufeffexit 3;", "invisible[no-effect]"},
             Row{"print 5abc;", "partial-number"},  // no cause found: told alone
             Row{"print\t5abc;", "no-effect tab-in-word"},  // a tab is no cause of these
         }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(toldOf(row.text), row.told);
    }
    // The consequence's message and place come with it.
    const Analysis analysis = analyse("print 5\nprint 6;");
    const std::vector<Diagnostic> told = analysis.diagnostics();
    ASSERT_EQ(told.at(0).related.size(), 1u);
    EXPECT_EQ(told[0].related[0].message, "prints 5: only `5` of `5print` is read as a number");
    EXPECT_EQ(told[0].related[0].range, (ByteRange{6, 13}));
    EXPECT_EQ(analysis.shownCauseOf(0), std::optional<std::size_t>(1));
    // A tool that does not show the cause shows the consequence alone.
    EXPECT_EQ(analysis.shownCauseOf(0, [](const Finding& finding) { return finding.code != Code::joinedWords; }), std::nullopt);
}

// A cause found as far after its consequence's start as the analysis looks (a run of no effect
// through 64 tabs' findings to the lookalike in its last word) tells it, in a report's parts
// (the run starting just before the first cut) as in the whole analysis.
TEST(Analysis, ACauseAsFarAheadAsLookedForTellsItsConsequence) {
    std::string text;
    for (int i = 0; i < 8191; ++i) text += "print 1; ";
    for (int i = 0; i < 2; ++i) text += "\tx; ";
    for (int i = 0; i < 62; ++i) text += "\ty; ";
    text += "a\u00a0b; print 2;";
    const auto noEffectToldInCause = [](const Analysis& analysis) {
        for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
            if (analysis.findings[i].code != Code::noEffect) continue;
            const std::optional<std::size_t> cause = analysis.shownCauseOf(i);
            return cause && analysis.findings[*cause].code == Code::lookalike;
        }
        return false;
    };
    EXPECT_TRUE(noEffectToldInCause(analyse(text)));
    bool inParts = false;
    analyseInParts(text, [&](const Analysis& part) { inParts = inParts || noEffectToldInCause(part); }, 1 << 14);
    EXPECT_TRUE(inParts);
}

// Lines each with a pair of lookalike quotes are cut into parts at their ends, as other lines
// are: a pair is closed on its line, and no quote after a cut can pair with one before it. A
// lone quote whose partner may stand after a cut on its line keeps the part open.
TEST(Analysis, PartsAreCutAfterLinesOfPairedQuotes) {
    struct Row {
        std::string name, line;
        bool cut;
    };
    const std::vector<Row> rows = {
        {"a pair on each line", "print \xE2\x80\x9C" "a\xE2\x80\x9D;\n", true},
        {"a pair and a statement after it", "print \xE2\x80\x9C" "a\xE2\x80\x9D; print 1;\n", true},
        {"a quote that pairs on with the next statement's", "print \xE2\x80\x9C" "a; print b\xE2\x80\x9D;", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        for (int i = 0; i < 200; ++i) text += row.line;
        std::size_t parts = 0;
        std::vector<std::string> inParts;
        analyseInParts(text, [&](const Analysis& part) {
            parts += part.words.empty() ? 0 : 1;
            for (std::size_t i = 0; i < part.findings.size(); ++i) {
                if (part.showsAlone(i)) inParts.push_back(part.diagnosticOf(part.findings[i]).message);
            }
        }, 16);
        const Analysis whole = analyse(text);
        std::vector<std::string> wholly;
        for (std::size_t i = 0; i < whole.findings.size(); ++i) {
            if (whole.showsAlone(i)) wholly.push_back(whole.diagnosticOf(whole.findings[i]).message);
        }
        EXPECT_EQ(inParts, wholly);
        EXPECT_EQ(parts > 1, row.cut) << parts << " parts with words";
    }
}

TEST(Analysis, WordsCarryTheirPlacesAndRoles) {
    const Analysis analysis = analyse("#!x\nprint 5\nabc; exit 0x1f; y");
    ASSERT_EQ(analysis.words.size(), 5u);
    EXPECT_EQ(analysis.bytesOf(analysis.words[0]), "print");
    EXPECT_EQ(analysis.words[0].role, WordRole::statement);
    EXPECT_EQ(analysis.bytesOf(analysis.words[1]), "5abc");
    EXPECT_EQ(analysis.words[1].range, (ByteRange{10, 15}));
    EXPECT_EQ(analysis.words[1].role, WordRole::operand);
    EXPECT_EQ(analysis.words[3].role, WordRole::operand);
    EXPECT_TRUE(analysis.words[4].reachable);  // exit 0x1f fails, so the run goes on
    ASSERT_EQ(analysis.statements.size(), 3u);
    EXPECT_EQ(analysis.statements[0].range, (ByteRange{4, 16}));
    EXPECT_EQ(analysis.exitStatus, std::nullopt);  // 0x1f is a decimal: exit fails
}

// The messages are made from a word's place: its bytes must be those of its place without the
// line feeds, cut or not, whatever backslashes, literals and line ends the text holds.
TEST(Analysis, AWordsBytesAreThoseOfItsPlaceWithoutLineFeeds) {
    const std::vector<std::string> parts = {"a", "\n", "\r", "\"", "\\", " ", ";", "\t", "print", "5", "\n\n", "\\\n"};
    std::mt19937 random(11);
    std::size_t cut = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        std::string text = trial % 9 == 0 ? "#!x\n" : "";
        for (int i = 0, count = static_cast<int>(random() % 16); i < count; ++i) text += parts[random() % parts.size()];
        const Analysis analysis = analyse(text);
        for (const AnalysedWord& word : analysis.words) {
            std::string raw = text.substr(word.range.begin, word.range.end - word.range.begin);
            std::erase(raw, '\n');
            ASSERT_EQ(analysis.bytesOf(word), raw) << ::testing::PrintToString(text);
            cut += word.cut ? 1 : 0;
        }
    }
    EXPECT_GT(cut, 0u);  // the texts do cut words
}

// An analysis made again in the memory of another holds nothing of it: each text analysed in
// the place of the one before is what a fresh analysis of it gives.
TEST(Analysis, MadeInThePlaceOfAnotherIsAFreshOne) {
    const std::vector<std::string> texts = {"exit 3; print 1;", "\xEF\xBB\xBFprint 5abc\r\n\"open", "", "print\t6; x y\nz;",
                                            "print 1;\r\n;print 7\r\nprint 8;", "exit 300; \"a\nb\""};
    Analysis reused;
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        analyse(text, reused);
        const Analysis fresh = analyse(text);
        const auto shown = [](const Analysis& analysis) {
            std::string all;
            for (const AnalysedWord& word : analysis.words) {
                all += std::string(analysis.bytesOf(word)) + " " + std::to_string(word.range.begin) + " " +
                       std::to_string(static_cast<int>(word.role)) + (word.reachable ? " r\n" : " u\n");
            }
            for (const AnalysedStatement& statement : analysis.statements) all += "s " + std::to_string(statement.range.end) + "\n";
            for (const Diagnostic& diagnostic : analysis.diagnostics()) {
                all += std::string(nameOf(diagnostic.code)) + " " + diagnostic.message + " " + std::to_string(diagnostic.fixes.size()) + "\n";
            }
            for (const Effect& effect : analysis.effects) all += "e " + analysis.lineOf(effect) + " " + std::to_string(effect.status) + "\n";
            all += std::to_string(analysis.exitStatus.value_or(-1)) + " " + std::to_string(analysis.reachableEnd);
            return all;
        };
        EXPECT_EQ(shown(reused), shown(fresh));
    }
}

// Every program of the suite: the analysis's tokens are the run's, and what it predicts the
// run writes, error lines and printed values in order, and the status, is what the run does.
std::vector<std::filesystem::path> suitePrograms() {
    std::vector<std::filesystem::path> programs;
    for (const char* folder : {"tests/cases", "examples"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VORN_SOURCE_DIR) / folder)) {
            if (entry.path().extension() == ".vorn") programs.push_back(entry.path());
        }
    }
    return programs;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Analysis, AgreesWithTheRunOnEveryProgramOfTheSuite) {
    const std::vector<std::filesystem::path> programs = suitePrograms();
    ASSERT_GT(programs.size(), 40u);
    for (const std::filesystem::path& path : programs) {
        SCOPED_TRACE(path.string());
        const std::string raw = contentsOf(path);
        const Analysis analysis = analyse(raw);

        std::string joined = raw;
        joinLines(joined);
        Parser parser;
        parser.lines = splitPlainly(joined);
        parser.processLines();
        std::vector<Token> wordTokens;
        for (const Token& token : parser.tokens) {
            if (token.keyword != END) wordTokens.push_back(token);
        }
        ASSERT_EQ(analysis.words.size(), wordTokens.size());
        for (std::size_t i = 0; i < wordTokens.size(); ++i) {
            ASSERT_TRUE(testing::sameToken(toToken(analysis.tokenOf(analysis.words[i])), wordTokens[i])) << "word " << i;
        }

        std::string predicted;
        for (const Effect& effect : analysis.effects) {
            if (effect.kind != Effect::exit) predicted += analysis.lineOf(effect) + "\n";
        }
        const testing::Outcome run = testing::capture([&raw] {
            if (const std::optional<int> status = runProgram(raw, Logger{})) endProcess(*status);
        });
        EXPECT_EQ(run.output, predicted);
        EXPECT_EQ(run.status, analysis.exitStatus);

        // Each error in reachable code stands at the operand whose error line the run writes.
        std::size_t errors = 0;
        for (const Diagnostic& diagnostic : analysis.diagnostics()) {
            if (diagnostic.severity != Severity::error) continue;
            ASSERT_LT(errors, analysis.effects.size());
            while (analysis.effects[errors].kind != Effect::error) ++errors;
            EXPECT_EQ(diagnostic.range, analysis.words[analysis.effects[errors].word].range);
            ++errors;
        }
    }
}

// Everything a tool can be told of an analysis's diagnostics, its words up to the run's end and
// its effects, as text, made from the whole analysis or from its parts in order.
struct Told {
    std::string diagnostics;
    std::string words;
    std::string effects;
    std::optional<int> exitStatus;

    void add(const Analysis& analysis, bool reachableOnly) {
        for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
            if (!analysis.showsAlone(i)) continue;
            const Diagnostic diagnostic = analysis.diagnosticOf(analysis.findings[i]);
            diagnostics += std::string(nameOf(diagnostic.code)) + " " + std::to_string(diagnostic.range.begin) + "-" +
                           std::to_string(diagnostic.range.end) + " " + diagnostic.message + "\n";
            for (const Fix& fix : diagnostic.fixes) {
                diagnostics += std::string("  fix ") + std::string(fix.title) + (fix.preferred ? " (preferred)" : "");
                for (const Edit& edit : fix.edits) diagnostics.append(" ").append(std::to_string(edit.range.begin)).append(":").append(edit.replacement);
                diagnostics += "\n";
            }
            for (const RelatedFinding& related : diagnostic.related) diagnostics.append("  note ").append(related.message).append("\n");
        }
        for (const AnalysedWord& word : analysis.words) {
            if (!reachableOnly || word.reachable) words += std::string(analysis.bytesOf(word)) + " " + std::to_string(static_cast<int>(word.role)) + "\n";
        }
        for (const Effect& effect : analysis.effects) effects += analysis.lineOf(effect) + "\n";
        exitStatus = analysis.exitStatus;
    }
};

// Parts as small as one word: a run of no effect told in the part where it starts, held back
// where a cause further on tells it; the run's end, the text's carriage returns and an open
// literal at the end as the whole analysis has them.
TEST(Analysis, InPartsTellsWhatTheWholeAnalysisTells) {
    std::vector<std::string> programs = {
        "print 1; x y; z; print 2;", "a; b; c; d \"x\nprint\"; e;", "a; b; print 5abc; c;\nd; e\nf; print 1;",
        "print 1;\r\nprint 2;\r\nexit 3; print 4;\r\n", "x; y; exit 1; z; w \"open", "print \"a;\"; q; \"open",
        "\xEF\xBB\xBFx; y; z; print\t1;", "#!/bin/vorn\nx; y; \xD0\xB0; print 1;", "a; b; c; d; e; f; g; print\nx;", "a; b; c; d; x\ny; e;"};
    for (const std::filesystem::path& path : suitePrograms()) programs.push_back(contentsOf(path));
    // And the texts the fuzzers found faults with, as a quote's fix that mends its pair across a cut.
    for (const auto& entry : std::filesystem::directory_iterator(VORN_SOURCE_DIR "/tests/unit/fixes_found")) programs.push_back(contentsOf(entry.path()));
    const std::vector<std::string> pieces = {"print", "exit", " ", ";", "\n", "\r\n", "\r", "\t", "\"", "\\", "5", "5abc",
                                             "x", "y;", "exit 2;", "print 1;", "\xD1\x80rint", "\xE2\x80\x8B", "\xEF\xBB\xBF",
                                             "\xE2\x80\x9C", "\xE2\x80\x9D"};
    std::mt19937 random(31);
    for (int program = 0; program < 1500; ++program) {
        std::string& text = programs.emplace_back();
        for (int i = 0, count = 1 + static_cast<int>(random() % 40); i < count; ++i) text += pieces[random() % pieces.size()];
    }
    int cutInRuns = 0;  // parts that end inside a run of no effect
    for (const std::string& text : programs) {
        SCOPED_TRACE(::testing::PrintToString(text));
        Told whole;
        whole.add(analyse(text), true);
        for (const std::size_t wordsPerPart : {1, 2, 5}) {
            SCOPED_TRACE(wordsPerPart);
            Told inParts;
            analyseInParts(text, [&](const Analysis& part) {
                inParts.add(part, false);
                for (const Finding& finding : part.findings) {
                    cutInRuns += finding.code == Code::noEffect && finding.range.end > part.coveredEnd ? 1 : 0;
                }
            }, wordsPerPart);
            EXPECT_EQ(inParts.diagnostics, whole.diagnostics);
            EXPECT_EQ(inParts.words, whole.words);
            EXPECT_EQ(inParts.effects, whole.effects);
            EXPECT_EQ(inParts.exitStatus, whole.exitStatus);
        }
    }
    EXPECT_GT(cutInRuns, 100);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(LineIndex, CountsLinesAsAskedAndColumnsInEitherUnit) {
    // "é" is two bytes and one UTF-16 unit; the emoji four bytes and two units; \xff one of each.
    const std::string text = "a\r\nb\rc\n\xc3\xa9x\xf0\x9f\x98\x80y\xffz";
    const LineIndex editor(text, LineEnds::any);
    const LineIndex run(text, LineEnds::lineFeed);
    EXPECT_EQ(editor.lineCount(), 4u);
    EXPECT_EQ(run.lineCount(), 3u);
    struct Row {
        std::size_t offset;
        LinePosition editorBytes, editorUnits, runBytes;
    };
    const std::size_t x = text.find('x');
    const std::size_t y = text.find('y');
    const std::vector<Row> rows = {
        {0, {0, 0}, {0, 0}, {0, 0}},
        {1, {0, 1}, {0, 1}, {0, 1}},      // the CR of CRLF
        {3, {1, 0}, {1, 0}, {1, 0}},      // b
        {5, {2, 0}, {2, 0}, {1, 2}},      // c, after a lone CR
        {x, {3, 2}, {3, 1}, {2, 2}},
        {y, {3, 7}, {3, 4}, {2, 7}},
        {text.size(), {3, 10}, {3, 7}, {2, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        const auto same = [](LinePosition a, LinePosition b) { return a.line == b.line && a.column == b.column; };
        EXPECT_TRUE(same(editor.position(row.offset, ColumnUnit::byte), row.editorBytes));
        EXPECT_TRUE(same(editor.position(row.offset, ColumnUnit::utf16), row.editorUnits));
        EXPECT_TRUE(same(run.position(row.offset, ColumnUnit::byte), row.runBytes));
        EXPECT_EQ(editor.offset(row.editorUnits, ColumnUnit::utf16), row.offset);
        EXPECT_EQ(run.offset(row.runBytes, ColumnUnit::byte), row.offset);
    }
    // Past the end of a line, or of the text, positions clamp; the LF of a CRLF is its line's end.
    EXPECT_EQ(editor.offset({0, 99}, ColumnUnit::utf16), 1u);
    EXPECT_EQ(editor.offset({0, 99}, ColumnUnit::byte), 1u);
    EXPECT_EQ(editor.offset({99, 0}, ColumnUnit::byte), text.size());
    EXPECT_EQ(editor.position(2, ColumnUnit::utf16).line, 0u);
    EXPECT_EQ(editor.position(2, ColumnUnit::utf16).column, 1u);
}

// Line ends are searched for, not stepped over byte by byte: the lines agree with a plain
// reading of every byte, for CR, LF and CRLF in any mix, at either end of the text.
TEST(LineIndex, FindsTheLinesThatAPlainReadingFinds) {
    const std::vector<std::string> parts = {"\r", "\n", "\r\n", "a", "bc", "\r\r", "\n\r"};
    std::mt19937 random(5);
    for (int trial = 0; trial < 500; ++trial) {
        std::string text;
        for (int i = 0, count = static_cast<int>(random() % 12); i < count; ++i) text += parts[random() % parts.size()];
        for (const LineEnds ends : {LineEnds::any, LineEnds::lineFeed}) {
            std::vector<std::pair<std::size_t, std::size_t>> expected;  // each line's start and end
            std::size_t start = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const bool returnEnds = text[i] == '\r' && ends == LineEnds::any;
                if (text[i] != '\n' && !returnEnds) continue;
                expected.emplace_back(start, i);
                if (returnEnds && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                start = i + 1;
            }
            expected.emplace_back(start, text.size());
            const LineIndex lines(text, ends);
            SCOPED_TRACE(::testing::PrintToString(text));
            ASSERT_EQ(lines.lineCount(), expected.size());
            for (std::size_t line = 0; line < expected.size(); ++line) {
                EXPECT_EQ(lines.lineStart(line), expected[line].first);
                EXPECT_EQ(lines.lineEnd(line), expected[line].second);
            }
        }
    }
}

// Edits that split a CRLF, make one of a CR and an LF, or take a line end away, at the start,
// the end and between: the index updated is the index made afresh.
TEST(LineIndex, UpdatedAfterAnEditIsTheIndexOfTheEditedText) {
    const std::vector<std::string> parts = {"\r", "\n", "\r\n", "a", "bc", "\r\r", "\n\r"};
    std::mt19937 random(9);
    const auto partsOf = [&](unsigned most) {
        std::string made;
        for (unsigned i = 0, count = random() % (most + 1); i < count; ++i) made += parts[random() % parts.size()];
        return made;
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const LineEnds ends = trial % 2 == 0 ? LineEnds::any : LineEnds::lineFeed;
        std::deque<std::string> versions{partsOf(12)};
        LineIndex lines(versions.back(), ends);
        for (int edit = 0; edit < 4; ++edit) {
            const std::string& text = versions.back();
            const std::size_t begin = random() % (text.size() + 1);
            const std::size_t removed = std::min<std::size_t>(text.size() - begin, random() % 4);
            const std::string& edited = versions.emplace_back(text.substr(0, begin) + partsOf(3) + text.substr(begin + removed));
            SCOPED_TRACE(::testing::PrintToString(text) + " -> " + ::testing::PrintToString(edited));
            lines.update(edited, changeBetween(text, edited));
            const LineIndex fresh(edited, ends);
            ASSERT_EQ(lines.lineCount(), fresh.lineCount());
            for (std::size_t line = 0; line < fresh.lineCount(); ++line) ASSERT_EQ(lines.lineStart(line), fresh.lineStart(line));
        }
    }
}

TEST(LineIndex, CountsEachLengthOfUtf8Sequence) {
    // Two bytes and one unit, three bytes and one unit, four bytes and two units.
    const std::string text = "a" "\xdf\x80" "b" "\xe2\x82\xac" "c" "\xf0\x9f\x98\x80" "d";
    const LineIndex lines(text, LineEnds::any);
    struct Row {
        char after;
        std::size_t units;
    };
    for (const Row row : {Row{'a', 0}, Row{'b', 2}, Row{'c', 4}, Row{'d', 7}}) {
        SCOPED_TRACE(row.after);
        const std::size_t at = text.find(row.after);
        EXPECT_EQ(lines.position(at, ColumnUnit::utf16).column, row.units);
        EXPECT_EQ(lines.offset({0, row.units}, ColumnUnit::utf16), at);
    }
    // Between the emoji's two units: the emoji's own start.
    EXPECT_EQ(lines.offset({0, 6}, ColumnUnit::utf16), text.find('\xf0'));
}

// The cursor that the server walks documents with gives what LineIndex gives, in any order.
// Line starts kept in four bytes or in eight answer alike, up to the last offset four hold.
TEST(LineStarts, NarrowAndWideAnswerAlike) {
    const std::vector<std::size_t> starts = {0, 3, 4, 10, 4'294'967'295};
    const std::vector<std::pair<std::size_t, std::size_t>> startingBy = {{0, 1}, {2, 1}, {3, 2}, {4, 3}, {9, 3}, {10, 4}, {4'294'967'294, 4}, {4'294'967'295, 5}};
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        LineStarts kept(wide);
        for (const std::size_t start : starts) kept.push_back(start);
        ASSERT_EQ(kept.size(), starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(kept[i], starts[i]);
        for (const auto& [offset, count] : startingBy) EXPECT_EQ(kept.startingBy(offset), count) << offset;
    }
}

TEST(PositionCursor, AgreesWithTheLineIndex) {
    const std::string text = "print \"\xc3\xa9\xf0\x9f\x98\x80\"; x\r\ny\xe2\x82\xac z\rw \xff end";
    const LineIndex lines(text, LineEnds::any);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i <= text.size(); ++i) offsets.push_back(i);
    for (std::size_t i = 0; i <= text.size(); i += 3) offsets.push_back(text.size() - i);  // and backwards
    offsets.push_back(text.size() + 5);
    for (const ColumnUnit unit : {ColumnUnit::utf16, ColumnUnit::byte}) {
        PositionCursor cursor(lines, unit);
        for (const std::size_t offset : offsets) {
            if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
            SCOPED_TRACE(offset);
            const LinePosition want = lines.position(offset, unit);
            const LinePosition got = cursor.position(offset);
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.column, want.column);
        }
    }
}

// The cursor's lines, line starts and ends are the index's at LF line ends, for offsets in any
// order: forward, back, past the end, in texts that start or end with line feeds or hold none.
TEST(LineFeedCursor, AgreesWithTheLineIndex) {
    std::mt19937 random(17);
    for (const std::string text : {"", "\n", "x", "\n\nprint 1;\n\n", "a\r\nb\nc", "print 1;\nprint 2;\n\nlast"}) {
        const LineIndex lines(text, LineEnds::lineFeed);
        LineFeedCursor cursor(text);
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i <= text.size() + 1; ++i) offsets.push_back(i);
        for (std::size_t i = 0; i < 40; ++i) offsets.push_back(random() % (text.size() + 2));
        for (std::size_t i = 0; i <= text.size(); ++i) offsets.push_back(text.size() - i);
        for (const std::size_t offset : offsets) {
            SCOPED_TRACE(::testing::PrintToString(text) + " at " + std::to_string(offset));
            const std::size_t line = lines.lineOf(std::min(offset, text.size()));
            const LineFeedCursor::Line got = cursor.lineOf(offset);
            EXPECT_EQ(got.number, line);
            EXPECT_EQ(got.start, lines.lineStart(line));
            EXPECT_EQ(got.end, lines.lineEnd(line));
            EXPECT_EQ(cursor.position(offset).column, lines.position(offset, ColumnUnit::byte).column);
        }
    }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Bytes that are no UTF-8 stand for one U+FFFD each, as a reader decodes them: an encoded
// surrogate, an overlong form, a value past U+10FFFF, a cut sequence, a stray continuation.
TEST(Utf16Units, EachInvalidByteIsOneUnit) {
    struct Row {
        std::string name, bytes;
        std::size_t units;
    };
    const std::vector<Row> rows = {
        {"an encoded surrogate pair", "\xed\xa0\xbd\xed\xb8\x80", 6},
        {"an overlong slash", "\xc0\xaf", 2},
        {"an overlong three-byte form", "\xe0\x80\xaf", 3},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
        {"a cut sequence before ASCII", "\xe2\x82" "a", 3},
        {"a stray continuation", "\x80", 1},
        {"the largest character", "\xf4\x8f\xbf\xbf", 2},
        {"the last before the surrogates", "\xed\x9f\xbf", 1},
        {"the first of three bytes", "\xe0\xa0\x80", 1},
        {"a lead byte past F4", "\xf5\x80\x80\x80", 4},
        {"a lead byte where a continuation should be", "\xe2\x82\xc1", 3},
        {"the last character of the first plane", "\xef\xbf\xbf", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf16Units(row.bytes), row.units);
    }
}

// What the tools show of a text: nothing that drives a terminal or hides, and a cut by characters.
TEST(ShownText, MakesEveryControlVisible) {
    struct Row {
        std::string name, text, shown;
    };
    const std::vector<Row> rows = {
        {"tab, return, line feed", "a\tb\rc\nd", "a\\tb\\rc\\nd"},
        {"escape and bell", "\x1b]0;x\x07", "\\e]0;x\\x07"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"a C1 control", "a\xc2\x9b" "2J", "a<U+009B>2J"},
        {"a direction override", "abc\xe2\x80\xae" "def", "abc<U+202E>def"},
        {"a byte-order mark and a zero-width space", "\xef\xbb\xbfx\xe2\x80\x8b", "<U+FEFF>x<U+200B>"},
        {"bytes that are no UTF-8", "\xff\xed\xa0\x80", "\\xFF\\xED\\xA0\\x80"},
        {"an interlinear annotation control", "a\xef\xbf\xb9" "b", "a<U+FFF9>b"},
        {"a sequence cut by a lead byte", "5\xe2\x82\xc1", "5\\xE2\\x82\\xC1"},
        {"default-ignorables not yet assigned", "a\xe2\x81\xa5" "b\xef\xbf\xb0" "c\xf3\xa0\x80\x82", "a<U+2065>b<U+FFF0>c<U+E0002>"},
        {"text that shows as itself", "caf\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80 \\t", "caf\xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80 \\t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shownText(row.text), row.shown);
    }
    // Where what print writes is shown, a tab and the two characters \ and t differ.
    EXPECT_EQ(shownText("a\tb", 50, Backslash::doubled), "a\\tb");
    EXPECT_EQ(shownText("a\\tb", 50, Backslash::doubled), "a\\\\tb");
    // Cut by characters, not bytes: twelve emoji are as many characters as twelve letters.
    EXPECT_EQ(shownText(std::string(60, 'x'), 50), std::string(50, 'x') + "\u2026");
    std::string emoji;
    for (int i = 0; i < 60; ++i) emoji += "\xf0\x9f\x98\x80";
    EXPECT_EQ(shownText(emoji, 50), emoji.substr(0, 200) + "\u2026");
    // Exactly the limit is whole; a cut never splits a character.
    EXPECT_EQ(shownText(std::string(50, 'x'), 50), std::string(50, 'x'));
    EXPECT_EQ(shownText("ab\xc3\xa9", 2), "ab\u2026");
    EXPECT_EQ(shownText("ab\xc3\xa9", 3), "ab\xc3\xa9");
}

}  // namespace
}  // namespace vorn
