// The table of codes.
#include "analysis/codes.h"

#include <array>

namespace vorn {

namespace {

// In the order of the enumeration, so that a code's entry is found by its value.
constexpr std::array<CodeInfo, 14> codes = {{
    {Code::missingValue, "missing-value", Severity::error, "print or exit takes a keyword, not a value, or ends its statement"},
    {Code::unsupportedValue, "unsupported-value", Severity::error, "print or exit takes a value of a kind it cannot use"},
    {Code::partialNumber, "partial-number", Severity::warning, "only a prefix of an operand is read as a number"},
    {Code::exitStatusRange, "exit-status-range", Severity::warning, "an exit status outside 0 to 255, which the shell sees otherwise"},
    {Code::joinedWords, "joined-words", Severity::warning, "a line feed falls inside a word: the pieces on two lines are one word"},
    {Code::carriageReturn, "carriage-return", Severity::warning, "carriage returns (CRLF line ends) in words"},
    {Code::byteOrderMark, "byte-order-mark", Severity::warning, "a UTF-8 byte-order mark joins the first word"},
    {Code::tabInWord, "tab-in-word", Severity::warning, "a tab inside a word: a tab separates nothing"},
    {Code::literalLineBreak, "literal-line-break", Severity::warning, "a line feed inside a literal, which the run drops"},
    {Code::unterminatedLiteral, "unterminated-literal", Severity::warning, "a literal that runs to the end of the program"},
    {Code::noEffect, "no-effect", Severity::hint, "words that are neither print, exit nor the value of one"},
    {Code::unreachable, "unreachable", Severity::hint, "code after an exit that always ends the run"},
    {Code::hiddenBytes, "hidden-bytes", Severity::warning, "bytes of the file that the editor does not show: a mark, CRLF line ends"},
    {Code::tooMany, "too-many", Severity::hint, "more diagnostics than one publish holds"},
}};

constexpr bool inOrder() {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (static_cast<std::size_t>(codes[i].code) != i) return false;
    }
    return true;
}
static_assert(inOrder(), "the table follows the enumeration");

constexpr std::size_t analysisCodes = static_cast<std::size_t>(Code::unreachable) + 1;

}  // namespace

std::span<const CodeInfo> diagnosticCodes() { return std::span(codes).first(analysisCodes); }

std::span<const CodeInfo> allCodes() { return codes; }

const CodeInfo& infoOf(Code code) { return codes[static_cast<std::size_t>(code)]; }

std::optional<Code> codeNamed(std::string_view name) {
    for (const CodeInfo& info : codes) {
        if (info.name == name) return info.code;
    }
    return std::nullopt;
}

}  // namespace vorn
