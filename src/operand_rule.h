// What a print or an exit does with the word after it, its operand: the one place the rule is
// written, which the interpreter runs and the analysis foresees.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "token.h"

namespace vorn {

// The messages of the error lines the rule writes, after "Error: ".
inline constexpr std::string_view expectedValueAfterPrint = "Expected a value after print statement";
inline constexpr std::string_view expectedValueAfterExit = "Expected a value after exit statement";
inline constexpr std::string_view unsupportedValueType = "Unsupported value type";

struct OperandOutcome {
    enum Kind {
        prints,  // `text`, then a line feed, goes to standard output
        fails,   // the error line of the message `text`; the run goes on
        exits,   // the run ends with `status`
    } kind = fails;
    std::string_view text;
    int status = 0;
    bool notAValue = false;  // it fails since the operand is a keyword or a statement's end
};

// What `statement` (PRINT or EXIT) does with `operand`. A printed text may be kept in
// `scratch`, or view the operand's literal.
OperandOutcome takeOperand(keywords statement, const TokenView& operand, std::span<char, 32> scratch);

// The text print writes for `operand`, without the line feed; nullopt when its kind is not one
// print knows, or the literal it holds is not of that kind. May use `scratch`.
std::optional<std::string_view> printedText(const TokenView& operand, std::span<char, 32> scratch);

}  // namespace vorn
