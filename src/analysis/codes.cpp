// The table of codes.
#include "analysis/codes.h"

#include <array>

#include "version.h"

namespace vorn {

namespace {

// In the order of the enumeration, so that a code's entry is found by its value.
constexpr std::array<CodeInfo, codeCount> codes = {{
    {Code::missingValue, "missing-value", Severity::error, "print or exit takes a keyword, not a value, or ends its statement",
     "The word after print or exit is its value, whatever it is. When that word is a keyword, the\n"
     "run writes an error line; when the statement ends first, the print or exit does nothing.\n"
     "\n"
     "    print exit;      writes \"Error: Expected a value after print statement\"\n"
     "    print;           writes nothing\n"
     "\n"
     "Mend: give the value, as in `print 5;`.\n"},
    {Code::unsupportedValue, "unsupported-value", Severity::error, "print or exit takes a value of a kind it cannot use",
     "exit takes an integer, and print cannot write some values; the run writes an error line\n"
     "and goes on.\n"
     "\n"
     "    exit 2.5;        writes \"Error: Unsupported value type\" and does not end the run\n"
     "\n"
     "Mend: an integer status, as in `exit 2;`.\n"},
    {Code::partialNumber, "partial-number", Severity::warning, "only a prefix of an operand is read as a number",
     "A word that starts with a number is read as that number, and the rest of it is passed over.\n"
     "\n"
     "    print 5abc;      prints 5\n"
     "    print 1+2;       prints 1: the signs are words only between blanks\n"
     "\n"
     "Mend: write the number alone, or quote the text: `print \"5abc\";`.\n"},
    {Code::exitStatusRange, "exit-status-range", Severity::warning, "an exit status outside 0 to 255, which the shell sees otherwise",
     "Only the low eight bits of a status reach the shell.\n"
     "\n"
     "    exit 300;        the shell sees 44\n"
     "    exit -1;         the shell sees 255\n"
     "\n"
     "Mend: a status from 0 to 255.\n"},
    {Code::joinedWords, "joined-words", Severity::warning, "a line feed falls inside a word: the pieces on two lines are one word",
     "A line feed separates nothing: the words before and after it are one word.\n"
     "\n"
     "    print 7\n"
     "    print 8;         prints 7: the value is `7print`, and 8 does nothing\n"
     "\n"
     "Mend: the missing `;` after `print 7` (vorn-check --fix puts it in where the next line\n"
     "starts with a keyword), or a blank at the line's end.\n"},
    {Code::carriageReturn, "carriage-return", Severity::warning, "carriage returns (CRLF line ends) in words",
     "A file with CRLF line ends keeps each carriage return as a byte of a word: the next line's\n"
     "first word starts with it, so `print` there is no keyword.\n"
     "\n"
     "    print 1;<CR>\n"
     "    print 2;<CR>     prints 1 only: the second statement starts with `\\rprint`\n"
     "\n"
     "Mend: LF line ends (vorn-check --fix); a carriage return in a literal is text, and stays.\n"},
    {Code::byteOrderMark, "byte-order-mark", Severity::warning, "a UTF-8 byte-order mark joins the first word",
     "A byte-order mark at the file's start (or after its #! line) is part of the first word.\n"
     "\n"
     "    <U+FEFF>print 1;  prints nothing: the word is `<U+FEFF>print`\n"
     "\n"
     "Mend: remove the mark (vorn-check --fix), or save the file as UTF-8 without one.\n"},
    {Code::tabInWord, "tab-in-word", Severity::warning, "a tab inside a word: a tab separates nothing",
     "Only a blank separates words; a tab is a byte of the word it stands in.\n"
     "\n"
     "    print<TAB>5;     prints nothing: `print\\t5` is one word\n"
     "\n"
     "Mend: a blank for the tab (vorn-check --fix), where that brings no other finding.\n"},
    {Code::literalLineBreak, "literal-line-break", Severity::warning, "a line feed inside a literal, which the run drops",
     "The run reads a file's lines joined with nothing between them, inside literals too.\n"
     "\n"
     "    print \"two\n"
     "    lines\";          prints twolines\n"
     "\n"
     "Mend: write the literal on one line.\n"},
    {Code::unterminatedLiteral, "unterminated-literal", Severity::warning, "a literal that runs to the end of the program",
     "A quote opens a literal that no quote closes: everything after it, semicolons and other\n"
     "statements included, is one word.\n"
     "\n"
     "    print \"open\n"
     "    print 5;         prints `\"openprint 5;` and nothing else\n"
     "\n"
     "Mend: close the literal and end its statement, as in `print \"open\";`.\n"},
    {Code::noEffect, "no-effect", Severity::hint, "words that are neither print, exit nor the value of one",
     "Only print and exit do anything; every other word is passed over, whatever it is.\n"
     "\n"
     "    fun main() { print 1; }   the words fun, main, the brackets and } do nothing\n"
     "\n"
     "Shown with --hints.\n"},
    {Code::unreachable, "unreachable", Severity::hint, "code after an exit that always ends the run",
     "An exit with an integer ends the run: nothing after it runs.\n"
     "\n"
     "    exit 0; print 1;  prints nothing\n"
     "\n"
     "Shown with --hints.\n"},
    {Code::lookalike, "lookalike", Severity::warning, "a character that looks like a blank, a quote, a ;, a backslash, a bracket, a digit or a keyword's letter, and is not",
     "A character that looks like part of the language is a byte of a word like any other: a\n"
     "Unicode space separates nothing, a curly quote opens no literal, a Greek question mark\n"
     "ends no statement, and a Cyrillic letter makes `print` another word.\n"
     "\n"
     "    print<U+00A0>5;   prints nothing: `print<U+00A0>5` is one word\n"
     "    print \u201chello world\u201d;   prints \u201chello: the quotes are letters\n"
     "\n"
     "Mend: the ASCII character (vorn-check --fix), where that brings no other finding.\n"},
    {Code::invisible, "invisible", Severity::warning, "a character inside a word that shows as nothing",
     "A zero-width space, a joiner, a soft hyphen or a byte-order mark after the file's start is\n"
     "a byte of the word it stands in, though nothing shows it.\n"
     "\n"
     "    print<U+200B> 5;   prints nothing: the word is `print<U+200B>`\n"
     "\n"
     "Mend: remove it (vorn-check --fix).\n"},
    {Code::directionControl, "direction-control", Severity::warning, "a direction control: the line shows in another order than the run reads it",
     "Direction controls (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C) make an\n"
     "editor or a terminal show a line's characters in another order than the run reads them,\n"
     "so the code seen is not the code run.\n"
     "\n"
     "Mend: remove it, unless a literal means it (the fix is offered, not made unasked).\n"},
    {Code::markedKeyword, "marked-keyword", Severity::hint, "a keyword whose letters carry a combining mark, which makes it another word",
     "A combining mark (an accent, a dot, a line over or under) is a character of the word it\n"
     "stands in: it shows, but on a letter of print or exit it can pass for a speck, and the word\n"
     "is no keyword.\n"
     "\n"
     "    print<U+0301> 5;   prints nothing: the word is `print<U+0301>`\n"
     "\n"
     "Mend: remove the mark (vorn-check offers it, and makes it only when asked). Shown with --hints.\n"},
    {Code::hiddenBytes, "hidden-bytes", Severity::warning, "bytes of the file that the editor does not show: a mark, CRLF line ends",
     "The editor shows the file without its byte-order mark or its carriage returns, but the\n"
     "run reads them: run vorn-check --fix on the file.\n"},
    {Code::tooMany, "too-many", Severity::hint, "more diagnostics than one publish holds",
     "The language server sends at most 1000 diagnostics at a time; this one says how many more\n"
     "there are.\n"},
}};

// Walks the table at compile time and compares each entry's code with its index. With the rows of
// unsupportedValue (1) and partialNumber (2) swapped, row 1 would hold code 2 and the answer would
// be false.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // This catches a forgotten row too. The array has codeCount rows whatever the initializer
        // lists, so a missing one leaves the last row value-initialized, with code 0 where 17 is
        // expected. A row too many does not compile at all.
        if (static_cast<std::size_t>(codes[i].code) != i) return false;
    }
    return true;
}
// infoOf indexes the table by a code's value without looking at the entry's own code, so a row out
// of place would give one code the name, severity and explanation of another. With this check the
// build stops instead. A new code needs its row at the same position as in the enumeration, and
// must stand before tooMany, from which codeCount is derived.
static_assert(inOrder(), "the table follows the enumeration");

// The number of leading rows that belong to the analysis: markedKeyword has the value 15, so 16
// rows, which leaves out hiddenBytes (16) and tooMany (17). It holds only while the server's own
// codes come last. An analysis code added after markedKeyword would be missing from
// diagnosticCodes until this constant names it.
constexpr std::size_t analysisCodes = static_cast<std::size_t>(Code::markedKeyword) + 1;

// Each row is a cause, then its consequence. No code stands on both sides, so a consequence is
// never the cause of something else and the telling goes one level deep; a new row should keep
// that. The size is written by hand: raised without a row to match, it would leave a zeroed pair
// that makes missingValue a cause of itself. The order of the rows does not change what the
// lookups below answer.
constexpr std::array<CauseAndConsequence, 11> toldWithCause = {{
    {Code::joinedWords, Code::partialNumber},
    {Code::joinedWords, Code::missingValue},
    {Code::joinedWords, Code::noEffect},
    {Code::lookalike, Code::partialNumber},
    {Code::lookalike, Code::unsupportedValue},
    {Code::lookalike, Code::missingValue},
    {Code::lookalike, Code::noEffect},
    {Code::invisible, Code::partialNumber},
    {Code::invisible, Code::unsupportedValue},
    {Code::invisible, Code::missingValue},
    {Code::invisible, Code::noEffect},
}};

}  // namespace

// A view of the first 16 rows, not a copy. The table is static, so the span and the strings in it
// stay valid for the whole run.
std::span<const CodeInfo> diagnosticCodes() { return std::span(codes).first(analysisCodes); }

std::span<const CodeInfo> allCodes() { return codes; }

// No range check: the code must be one of the enumerators, since any other value would read past
// the table. joinedWords, for instance, has the value 4 and gets the fifth row. The reference is
// to the static table, so callers may keep it.
const CodeInfo& infoOf(Code code) { return codes[static_cast<std::size_t>(code)]; }

std::string_view documentationPage() { return VORN_DOCS_URL; }

// The fragment is the code's name as the tools print it, so missingValue gives the page followed
// by #missing-value. Renaming a code in the table therefore changes its link, and the page's
// anchor has to change with it.
std::string documentationOf(Code code) { return std::string(documentationPage()) + "#" + std::string(nameOf(code)); }

std::span<const CauseAndConsequence> causesAndConsequences() { return toldWithCause; }

// The parameters come in the opposite order to the fields of CauseAndConsequence. Both are of type
// Code, so swapped arguments compile, and then the answer is false for every pair in the table.
bool isConsequenceOf(Code consequence, Code cause) {
    for (const CauseAndConsequence& pair : toldWithCause) {
        if (pair.cause == cause && pair.consequence == consequence) return true;
    }
    // Reached for a pair that is not listed, even when both codes occur in the table: joinedWords
    // is a cause and unsupportedValue a consequence, but not of each other.
    return false;
}

// A cause has several rows, and the first one found settles it. Codes that appear only as
// consequences, such as noEffect, give false.
bool isCause(Code code) {
    for (const CauseAndConsequence& pair : toldWithCause) {
        if (pair.cause == code) return true;
    }
    return false;
}

// Searches the whole table, so the server's own names, such as hidden-bytes, are found although
// diagnosticCodes does not list them. A caller that wants only codes of the analysis has to check
// that itself.
std::optional<Code> codeNamed(std::string_view name) {
    for (const CodeInfo& info : codes) {
        // The match is exact, case and hyphens included: missing-value is found, missingValue is
        // not. Nothing checks that names are unique; of two equal ones the earlier row would win.
        if (info.name == name) return info.code;
    }
    // An unknown name is an ordinary result, not an error: the caller decides what to do with it.
    return std::nullopt;
}

}  // namespace vorn
