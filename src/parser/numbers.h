// Number words: the plain conversions (strtol and strtod, the contract) and a quick reading
// that settles the usual words without them and must always agree with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "token.h"

namespace vorn {

struct IntConversion {
    bool accepted;  // a prefix converts, within the 32-bit range
    bool whole;     // ... and the conversion consumed the entire word
    std::int32_t value;
};

// Base-10 strtol on `word`, checked against the 32-bit range.
IntConversion convertInt(const std::string& word);

// strtod on `word`; nullopt when it converts nothing or reports a range error.
std::optional<double> convertDec(const std::string& word);

// Whether strtod reads a number at the start of `word` that is too large or too small for a
// double.
bool decimalOutOfRange(const std::string& word);

// The number token of `word` by the plain conversions alone: a word the integer conversion
// takes whole is an integer; otherwise a decimal if the decimal conversion takes it;
// otherwise an integer if the integer conversion takes a prefix; otherwise no number.
std::optional<TokenView> convertNumber(std::string_view word);

// How many bytes of `word` the conversion that made a number token of `kind` (INT or DEC)
// reads: the word's size when it is a number through and through.
std::size_t numberPrefixLength(std::string_view word, valtype kind);

// What the quick reading of a word settled: a number, no number, or nothing (ask the plain
// conversions).
struct QuickReading {
    enum Outcome { number, notANumber, unsure } outcome;
    TokenView token;
};

// Settles the usual number words exactly as convertNumber would, and says unsure whenever its
// capped or truncated figures cannot decide.
QuickReading readNumberQuickly(std::string_view word);

}  // namespace vorn
