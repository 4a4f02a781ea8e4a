// The codes of every diagnostic the tools give, in one table: each code's name, usual severity
// and one line on what it means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

enum class Severity { error, warning, hint };

enum class Code : std::uint8_t {
    // What the run does with a print or exit.
    missingValue,
    unsupportedValue,
    partialNumber,
    exitStatusRange,
    // Text that the run reads otherwise than it looks.
    joinedWords,
    carriageReturn,
    byteOrderMark,
    tabInWord,
    literalLineBreak,
    unterminatedLiteral,
    // Notes.
    noEffect,
    unreachable,
    // Characters that look like code and are not, or that show as nothing.
    lookalike,
    invisible,
    directionControl,
    markedKeyword,
    // The server's own: what an editor shows and the run does not see, and a publish cut short.
    hiddenBytes,
    tooMany,
};

// How many codes there are: a table by code has this many rows.
constexpr std::size_t codeCount = static_cast<std::size_t>(Code::tooMany) + 1;

struct CodeInfo {
    Code code;
    std::string_view name;  // as the tools print it and --disable takes it: missing-value, ...
    Severity severity;      // the usual one: missing-value is a warning too, at a statement's end
    std::string_view description;
    // What the code means, at length: a program that shows it, what the run does with it, and
    // its mend (vorn-check --explain).
    std::string_view explanation;
};

// Every code of the analysis, which vorn-check reports, in a stable order.
std::span<const CodeInfo> diagnosticCodes();

// Every code, the server's own last.
std::span<const CodeInfo> allCodes();

const CodeInfo& infoOf(Code code);
inline std::string_view nameOf(Code code) { return infoOf(code).name; }

// The page that explains every code, and the place on it of one code's explanation.
std::string_view documentationPage();
std::string documentationOf(Code code);

// The code of that name, of all codes.
std::optional<Code> codeNamed(std::string_view name);

// A cause and a consequence that it brings on the same word: a joined line, a lookalike or an
// invisible character that makes a number partial, a keyword lose its value, or words do
// nothing. Where both are found, the consequence is told inside the cause's finding.
struct CauseAndConsequence {
    Code cause;
    Code consequence;
};

std::span<const CauseAndConsequence> causesAndConsequences();
bool isConsequenceOf(Code consequence, Code cause);
bool isCause(Code code);

}  // namespace vorn
