// What print and exit do with their operands, and how values print.
#include "operand_rule.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vorn {

namespace {

// The double nearest to m / 10^k, for a whole m below 10^6 and a magnitude from 1e-4 up to
// 10^6, prints under general notation with 6 significant digits as that very decimal:
// rounding the double to six digits lands back on it. Most decimals that programs hold are
// such, and writing them this way spares the general conversion. Others: nullopt.
std::optional<std::string_view> formatShortDecimal(double value, std::span<char, 32> out) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e6)) return std::nullopt;
    std::uint64_t scale = 1;
    for (int decimals = 0; decimals <= 10; ++decimals, scale *= 10) {
        const double scaled = magnitude * static_cast<double>(scale);
        if (scaled >= 1e6) return std::nullopt;
        const double whole = std::nearbyint(scaled);
        if (whole / static_cast<double>(scale) != magnitude) continue;
        const auto digits = static_cast<std::uint64_t>(whole);
        char* at = out.data();
        if (value < 0) *at++ = '-';
        at = std::to_chars(at, out.data() + out.size(), digits / scale).ptr;
        std::uint64_t fraction = digits % scale;
        if (fraction != 0) {
            int shown = decimals;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --shown;
            }
            *at++ = '.';
            char* const fractionEnd = at + shown;
            for (char* digit = fractionEnd; digit != at; fraction /= 10) {
                *--digit = static_cast<char>('0' + fraction % 10);
            }
            at = fractionEnd;
        }
        return std::string_view(out.data(), static_cast<std::size_t>(at - out.data()));
    }
    return std::nullopt;
}

// Integers in decimal; decimals as the standard stream writes them by default.
std::string_view formatNumber(const TokenView& number, std::span<char, 32> out) {
    if (const auto* integer = std::get_if<std::int32_t>(&number.data)) {
        const std::to_chars_result result = std::to_chars(out.data(), out.data() + out.size(), *integer);
        return {out.data(), static_cast<std::size_t>(result.ptr - out.data())};
    }
    const double decimal = std::get<double>(number.data);
    if (const std::optional<std::string_view> text = formatShortDecimal(decimal, out)) return *text;
    // Spelt out, not left to the C++ library: some write a NaN's payload (-nan(ind)).
    if (std::isnan(decimal)) return std::signbit(decimal) ? "-nan" : "nan";
    if (std::isinf(decimal)) return std::signbit(decimal) ? "-inf" : "inf";
    // General notation with 6 significant digits: printf's %.6g.
    const std::to_chars_result result =
        std::to_chars(out.data(), out.data() + out.size(), decimal, std::chars_format::general, 6);
    return {out.data(), static_cast<std::size_t>(result.ptr - out.data())};
}

}  // namespace

std::optional<std::string_view> printedText(const TokenView& operand, std::span<char, 32> scratch) {
    switch (operand.type) {
        case INT:
            if (!std::holds_alternative<std::int32_t>(operand.data)) return std::nullopt;
            return formatNumber(operand, scratch);
        case DEC:
            if (!std::holds_alternative<double>(operand.data)) return std::nullopt;
            return formatNumber(operand, scratch);
        case STRING:
            if (const auto* text = std::get_if<std::string_view>(&operand.data)) return *text;
            return std::nullopt;
        case BOOL:
            if (const bool* truth = std::get_if<bool>(&operand.data)) {
                return *truth ? std::string_view("true") : std::string_view("false");
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

OperandOutcome takeOperand(keywords statement, const TokenView& operand, std::span<char, 32> scratch) {
    OperandOutcome outcome;
    if (operand.keyword != VALUE) {
        outcome.text = statement == PRINT ? expectedValueAfterPrint : expectedValueAfterExit;
        outcome.notAValue = true;
        return outcome;
    }
    if (statement == PRINT) {
        const std::optional<std::string_view> text = printedText(operand, scratch);
        if (!text) {
            outcome.text = unsupportedValueType;
            return outcome;
        }
        outcome.kind = OperandOutcome::prints;
        outcome.text = *text;
        return outcome;
    }
    const auto* status = std::get_if<std::int32_t>(&operand.data);
    if (operand.type != INT || status == nullptr) {
        outcome.text = unsupportedValueType;
        return outcome;
    }
    outcome.kind = OperandOutcome::exits;
    outcome.status = *status;
    return outcome;
}

}  // namespace vorn
