// What a program will do and where it falls into the language's traps, from its raw bytes:
// every word with its place in the text and its token exactly as the run classifies it, and
// diagnostics with stable codes. Knows nothing of editors, protocols or terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/codes.h"
#include "analysis/line_ends.h"
#include "analysis/visible.h"
#include "parser/statement_machine.h"
#include "token.h"

namespace vorn {

// A stretch of the program's raw bytes: [begin, end).
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// How an editor colours a word: by the token the run makes of it.
enum class WordClass : std::uint8_t {
    keyword,      // print, exit and the other keywords
    number,       // an integer or decimal literal
    string,       // a string literal, which every other word is
    punctuation,  // brackets and arithmetic signs
    boolean,      // a true or false literal
};

WordClass wordClassOf(const TokenView& token);


// Small, since a document has millions: its bytes, token and class are the analysis's to
// give (Analysis::bytesOf, Analysis::tokenOf, wordClassOf).
struct AnalysedWord {
    ByteRange range;  // in the raw text; a word cut by a line feed spans lines
    WordRole role = WordRole::inert;
    bool reachable = true;  // false after an exit the run is certain to take
    bool cut = false;       // line feeds cut it, so its bytes are not those of its range
};

// One statement: the range from its first word to its semicolon (or its last word).
struct AnalysedStatement {
    ByteRange range;
    std::size_t firstWord = 0;
    std::size_t wordCount = 0;
};

// One change to the raw text: the bytes of `range` become `replacement`.
struct Edit {
    ByteRange range;
    std::string replacement;

    friend bool operator==(const Edit&, const Edit&) = default;
};

// A mend of a diagnostic: edits that apply together, in the order of their ranges, none
// overlapping another.
struct Fix {
    std::string_view title;   // what it does, as an editor's menu shows it: static
    std::vector<Edit> edits;
    // Evident enough to make unasked (vorn-check --fix, fix-all): it mends a trap whose meaning
    // is plain, and the text it makes holds to the evidence rule (evidence_rule.h): no more
    // findings of a code, none more severe, no new error line, and the run does what it did
    // but in the statements the fix mends. Every other fix is offered only.
    bool preferred = false;
    // The fix of the whole text (CRLF line ends made LF) has an edit for each line of it. Made
    // for a tool that writes the edits as they come (Analysis::diagnosticToWrite), they are left
    // out of `edits`, and Analysis::eachEditOf gives them.
    bool editsLeftOut = false;
};

// A finding told inside the diagnostic of its cause (see causesAndConsequences).
struct RelatedFinding {
    Code code = Code::missingValue;
    Severity severity = Severity::warning;
    ByteRange range;
    std::string message;
};

struct Diagnostic {
    Code code = Code::missingValue;
    Severity severity = Severity::warning;
    ByteRange range;
    std::string message;
    bool unnecessary = false;  // code that does nothing (an editor may fade it)
    std::vector<Fix> fixes;    // the preferred one first, where there is one
    std::vector<RelatedFinding> related;  // its consequences on the same word, in order
};

// A diagnostic as the analysis finds it: code, severity and range. The message and the fixes
// are made when asked for (Analysis::diagnosticOf): a document can hold hundreds of thousands,
// and a tool shows a few of them.
struct Finding {
    // How the rest is made, and what `detail` holds for it.
    enum class Recipe : std::uint8_t {
        inertRun,          // words of no effect: how many
        endsWithoutValue,  // a print or exit at its statement's end: the keyword is the range
        operandOfPrint,    // of the operand that is the range
        operandOfExit,
        wordTrap,          // a trap inside a word: the word's index
        carriageReturns,   // how many; the first is the range
        byteOrderMark,     // the range
        unreachable,       // the words after an exit's operand: the operand's index
        openLiteral,       // a literal that runs from the range's start to the end
    };

    Code code = Code::missingValue;
    Severity severity = Severity::warning;
    Recipe recipe = Recipe::inertRun;
    bool unnecessary = false;  // code that does nothing (an editor may fade it)
    ByteRange range;
    std::size_t detail = 0;
};

// A finding whose cause is found too, on the same word: indices into Analysis::findings.
struct ToldWithCause {
    std::size_t consequence;
    std::size_t cause;
};

// One thing the run writes or does, in order.
// What it writes is made again on demand (Analysis::lineOf), from its operand: a program of a
// million prints would otherwise hold a million lines that only a hint may show.
struct Effect {
    enum Kind : std::uint8_t { printed, error, exit } kind;
    keywords statement = PRINT;  // whose operand the word is
    int status = 0;              // for exit
    std::size_t word = 0;        // the operand that causes it
};

// Views into the text it was made from, which must outlive it. Move-only: the words that
// dropped line feeds cut are held here, and copies would point into the original.
struct Analysis {
    Analysis() = default;
    Analysis(Analysis&&) = default;
    Analysis& operator=(Analysis&&) = default;
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    std::string_view text;  // the text analysed
    std::vector<AnalysedWord> words;
    std::vector<AnalysedStatement> statements;
    std::vector<Finding> findings;  // in the order of their ranges
    // The findings that are told inside their cause's: in the order of the consequences, which
    // is that of the causes too.
    std::vector<ToldWithCause> toldWithCause;
    std::vector<Effect> effects;    // what the run does, in order
    std::optional<int> exitStatus;  // the status of the exit that ends the run, if any
    // Where the run ends: after the operand of that exit, or past the text.
    std::size_t reachableEnd = static_cast<std::size_t>(-1);
    // Where the stretch of the text that the words, statements and findings cover ends: the
    // text's end, or for a part of an analysis (analyseInParts), just after the semicolon of its
    // last statement, or after the word where a long statement was cut.
    std::size_t coveredEnd = static_cast<std::size_t>(-1);
    // Places just after a statement's semicolon where what follows is read as if the text began
    // there: no run of words of no effect is open and no lookalike quote waits for its partner.
    // One about every `resumeSpacing` bytes (every such place, at 0), in order: the analysis of
    // an edited text starts again at the last before the edit (reanalyse, in resume.h), and so
    // does the check of a fix. A part of an analysis holds those in it, and the last before it.
    std::vector<std::size_t> resumePoints;
    std::size_t resumeSpacing = 0;
    // What the resume points are for. The analysis of an edited text makes every list again, so
    // it resumes only outside a run of words of no effect; the check of a fix compares no hints
    // (a run's finding is one), so it may resume inside one.
    enum class ResumeFor : std::uint8_t { edits, checks };
    ResumeFor resumeFor = ResumeFor::edits;
    // Where the finding of the carriage returns the run reads starts, if there is one: where the
    // first of them stands.
    std::optional<std::size_t> firstReturn;
    // What the fix of CRLF line ends makes of the text's carriage returns, counted the first time
    // the message of their finding is made (reading the whole text), and kept by reanalyse.
    mutable std::optional<CarriageReturnCounts> lineEnds;

    // A word as the run sees it, without the line feeds it drops.
    std::string_view bytesOf(const AnalysedWord& word) const;
    // Whether what is typed at `offset` would stand inside a literal, as the run reads the text
    // (its line feeds dropped, so a backslash at a line's end shields the next line's first byte).
    bool inLiteralAt(std::size_t offset) const;
    // A word's token as the run classifies it; its literal is a view of bytesOf(word).
    TokenView tokenOf(const AnalysedWord& word) const;
    // What an effect writes to standard output, without the line feed: the printed text or
    // the error line (none for an exit).
    std::string lineOf(const Effect& effect) const;
    // The diagnostic of a finding of this analysis, message and fixes made now. Without
    // `checkEvidence` a fix's `preferred` says only that its kind of mend is evident, unchecked:
    // for a tool that shows the fixes but makes none.
    Diagnostic diagnosticOf(const Finding& finding, bool checkEvidence = true) const;
    // As diagnosticOf, for a tool that writes a diagnostic as it is made and need not hold the
    // edits of a fix of the whole text: they are left out (Fix::editsLeftOut), its `preferred`
    // checked without them.
    Diagnostic diagnosticToWrite(const Finding& finding, bool checkEvidence) const;
    // The edits of fix `index` of the diagnostic of a finding of this analysis, in order, each
    // handed on as it is made.
    void eachEditOf(const Finding& finding, std::size_t index, const std::function<void(const Edit&)>& each) const;
    // Its message alone, which costs no more than the words it names.
    std::string messageOf(const Finding& finding) const;
    // The findings told inside the diagnostic of `finding`, which is a cause.
    std::vector<RelatedFinding> relatedOf(const Finding& finding) const;
    // Where findings[index] is told inside the diagnostic of a cause that a tool shows (`shown`
    // says which ones it shows: all, without it), that cause; a tool does not show it alone.
    std::optional<std::size_t> shownCauseOf(std::size_t index,
                                            const std::function<bool(const Finding&)>& shown = nullptr) const;
    // Whether a tool that shows the findings `shown` accepts (all, without it) shows
    // findings[index] as a diagnostic of its own: it is shown, and told inside no cause shown.
    bool showsAlone(std::size_t index, const std::function<bool(const Finding&)>& shown = nullptr) const;
    // Every diagnostic, in order, each consequence inside its cause's.
    std::vector<Diagnostic> diagnostics() const;

    // The bytes of the words that line feeds cut, in the order of their places.
    struct CutWord {
        std::size_t begin;
        std::string bytes;
    };
    std::deque<CutWord> cutWords;
};

// Analyses a program file's contents exactly as the driver would read and run them: a "#!"
// first line is skipped and line feeds are dropped. Never fails. The analysis holds views of
// `fileContents`.
Analysis analyse(std::string_view fileContents);

// The same, made in `analysis` in place of what it held: the memory of its lists is used
// again, which spares a server the cost of fresh memory at each change of a large document.
void analyse(std::string_view fileContents, Analysis& analysis);

// The analysis of a text handed on in parts as it is made, for a tool that goes through the
// findings once and need not hold them all: `take` has each part before the next is made. A part
// holds statements, their words, effects and findings, with indices of its own, and ends after
// the semicolon where it first holds `wordsPerPart` words and nothing waits for an operand (a run
// of words of no effect may go on into the next); a statement that runs on past twice that many
// is cut after a word where nothing waits, and goes on as a statement of the next part. Taken in
// order, the parts' findings and diagnostics are those of analyse(fileContents), each told inside
// the same cause; and so are their words and effects up to the exit that ends the run, after
// which a part keeps no more. The last part has the run's exit status, and each part the place
// where the run ends when the text holds a carriage return.
void analyseInParts(std::string_view fileContents, const std::function<void(const Analysis& part)>& take,
                    std::size_t wordsPerPart = 1 << 16);

// What an editor shows after an effect's operand: "→ " and the text printed or the error line
// (long ones shortened), or the status the shell sees an exit end with.
std::string hintOf(const Analysis& analysis, const Effect& effect);

// `text` with `edits` made: their ranges in order and not overlapping.
std::string applyEdits(std::string_view text, const std::vector<Edit>& edits);
// The same, made in `made` in place of what it held, in its memory.
void applyEditsInto(std::string& made, std::string_view text, const std::vector<Edit>& edits);

// The edits of one pass of the evident fixes of the diagnostics whose code `wanted` accepts
// (all, without it), in order: each fix evident alone (it is preferred), none overlapping one
// taken before it, and together bringing no error or warning that the text did not have.
std::vector<Edit> preferredEdits(const Analysis& analysis,
                                 const std::function<bool(Code code)>& wanted = nullptr);

// A text longer than `longerThan` bytes is fixed in pieces of about `pieceBytes`, each cut
// after a statement, so that its fixing holds the analyses of a piece, not of the text. A fix
// whose check would reach past its piece (a quote that pairs with one in the next) is then
// not made, and each piece brings no more errors or warnings of a code than it had. CRLF line
// ends are made LF in every piece or in none.
struct FixInPieces {
    std::size_t longerThan = 256 * 1024;
    std::size_t pieceBytes = 64 * 1024;
};

// `text` with every evident fix made, pass after pass until none is left: what vorn-check
// --fix writes, and what an editor's fix-all and the playground's Fix all give.
std::string fixedText(std::string_view text, const std::function<bool(Code code)>& wanted = nullptr, FixInPieces pieces = {});

// The same, and how many fixes it made: a fix mends one diagnostic (however many tabs of a word
// it changes), and the fix of CRLF line ends counts once. What a report offers as fixable.
struct FixedText {
    std::string text;
    std::size_t fixes = 0;
};
FixedText fixedTextAndCount(std::string_view text, const std::function<bool(Code code)>& wanted = nullptr, FixInPieces pieces = {});
// The same for a text known to hold a finding that mayHaveEvidentFix accepts (a report that went
// through its findings told so): without the pass over the text that looks for one.
FixedText fixedTextAndCountOfFixable(std::string_view text, const std::function<bool(Code code)>& wanted = nullptr,
                                     FixInPieces pieces = {});

// Whether a finding may have a fix evident enough to make unasked: only the traps of the text
// and of words have one, and only those of the codes `wanted` accepts (all, without it). A text
// none of whose findings may is its own fixed text.
bool mayHaveEvidentFix(const Finding& finding, const std::function<bool(Code code)>& wanted = nullptr);

// The text print writes for a value token, without the line feed; nullopt for a keyword, or a
// value print cannot write.
std::optional<std::string> printedValue(const TokenView& token);

// The name of a severity, as the tools print it: "error", "warning" or "hint".
std::string_view severityName(Severity severity);

}  // namespace vorn
