// Number words: strtol and strtod as the contract, and the quick reading that spares them.
#include "parser/numbers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vorn {

namespace {

TokenView literal(valtype type, std::int32_t integer) { return {VALUE, type, integer}; }
TokenView decimal(double value) { return {VALUE, DEC, value}; }

}  // namespace

IntConversion convertInt(const std::string& word) {
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    const bool accepted = end != start && errno != ERANGE &&
                          value >= std::numeric_limits<std::int32_t>::min() &&
                          value <= std::numeric_limits<std::int32_t>::max();
    return {accepted, accepted && end == start + word.size(), static_cast<std::int32_t>(value)};
}

namespace {

// What strtod makes of `word`: whether it reads anything, whether that is out of a double's
// range, and the value.
struct DecimalRead {
    bool read;
    bool outOfRange;
    double value;
};

DecimalRead readDecimal(const std::string& word) {
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    return {end != start, errno == ERANGE, value};
}

}  // namespace

std::optional<double> convertDec(const std::string& word) {
    const DecimalRead read = readDecimal(word);
    if (!read.read || read.outOfRange) return std::nullopt;
    return read.value;
}

bool decimalOutOfRange(const std::string& word) {
    const DecimalRead read = readDecimal(word);
    return read.read && read.outOfRange;
}

std::size_t numberPrefixLength(std::string_view word, valtype kind) {
    const std::string terminated(word);
    char* end = nullptr;
    if (kind == DEC) {
        std::strtod(terminated.c_str(), &end);
    } else {
        std::strtol(terminated.c_str(), &end, 10);
    }
    return static_cast<std::size_t>(end - terminated.c_str());
}

// A word the integer conversion takes whole is an integer; otherwise a decimal if the decimal
// conversion takes it; otherwise an integer if the integer conversion takes a prefix.
std::optional<TokenView> convertNumber(std::string_view word) {
    // The conversions need a NUL after the word. Only the words the quick reading cannot settle
    // come here, so a copy of each costs little, and classifying stays reentrant.
    const std::string terminated(word);
    const IntConversion integer = convertInt(terminated);
    if (integer.whole) return literal(INT, integer.value);
    if (const std::optional<double> value = convertDec(terminated)) return decimal(*value);
    if (integer.accepted) return literal(INT, integer.value);
    return std::nullopt;
}

namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool isConversionSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

bool startsWithLetters(std::string_view word, std::string_view lowerCase) {
    if (word.size() < lowerCase.size()) return false;
    for (std::size_t i = 0; i < lowerCase.size(); ++i) {
        if ((word[i] | 0x20) != lowerCase[i]) return false;
    }
    return true;
}

constexpr std::array<double, 23> exactPowersOfTen{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// What the quick reading of a word settled: a number, no number, or nothing (ask strtod).
constexpr QuickReading unsure{QuickReading::unsure, {}};
constexpr QuickReading notANumber{QuickReading::notANumber, {}};

QuickReading settled(TokenView token) { return {QuickReading::number, token}; }

// The decimal prefix of a word, [+-]digits[.digits][(e|E)[+-]digits], as strtod reads it.
struct DecimalPrefix {
    bool negative = false;
    std::size_t integerDigits = 0;   // before the point
    std::size_t fractionDigits = 0;  // after the point
    std::size_t significant = 0;     // digits from the first non-zero one on
    std::uint64_t mantissa = 0;      // all digits, while there are at most 19 significant ones
    std::int64_t integerPart = 0;    // the digits before the point, capped past the 32-bit range
    std::int64_t exponent = 0;       // capped far outside the range of a double
    bool exponentCapped = false;     // ... and the written one lies beyond that cap
    bool wholeWord = false;          // the word is sign and digits alone
};

DecimalPrefix readDecimalPrefix(std::string_view word, std::size_t i) {
    constexpr std::int64_t integerCap = std::int64_t{1} << 32;
    constexpr std::int64_t exponentCap = 100000;
    DecimalPrefix prefix;
    const auto digit = [&](char byte) {
        if (prefix.mantissa != 0 || byte != '0') ++prefix.significant;
        if (prefix.significant <= 19) prefix.mantissa = prefix.mantissa * 10 + static_cast<std::uint64_t>(byte - '0');
    };
    for (; i < word.size() && isDigit(word[i]); ++i) {
        digit(word[i]);
        ++prefix.integerDigits;
        prefix.integerPart = std::min(prefix.integerPart * 10 + (word[i] - '0'), integerCap);
    }
    prefix.wholeWord = i == word.size();
    if (i < word.size() && word[i] == '.') {
        for (++i; i < word.size() && isDigit(word[i]); ++i) {
            digit(word[i]);
            ++prefix.fractionDigits;
        }
    }
    if (i < word.size() && (word[i] | 0x20) == 'e') {
        std::size_t j = i + 1;
        const bool negativeExponent = j < word.size() && word[j] == '-';
        if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
        for (; j < word.size() && isDigit(word[j]); ++j) {
            prefix.exponent = prefix.exponent * 10 + (word[j] - '0');
            if (prefix.exponent > exponentCap) {
                prefix.exponent = exponentCap;
                prefix.exponentCapped = true;
            }
        }
        if (negativeExponent) prefix.exponent = -prefix.exponent;
    }
    return prefix;
}

// A decimal whose reading strtod rejects as out of range: what the integer prefix makes of it.
QuickReading integerPrefixOf(const DecimalPrefix& prefix) {
    const std::int64_t value = prefix.negative ? -prefix.integerPart : prefix.integerPart;
    if (prefix.integerDigits == 0 || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return notANumber;
    }
    return settled(literal(INT, static_cast<std::int32_t>(value)));
}

// The commonest number word: at most nine digits and nothing else, an integer for certain.
std::optional<std::int32_t> shortInteger(std::string_view digits, bool negative) {
    if (digits.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (const char byte : digits) {
        if (!isDigit(byte)) return std::nullopt;
        value = value * 10 + (byte - '0');
    }
    return negative ? -value : value;
}

// A word that goes on after its sign with neither a digit nor a point: only "inf" and
// "nan" (any case) begin a number then. NaN with a parenthesised payload is left to strtod.
QuickReading readNamedNumber(std::string_view rest, bool negative) {
    if (startsWithLetters(rest, "inf")) {
        const double infinity = std::numeric_limits<double>::infinity();
        return settled(decimal(negative ? -infinity : infinity));
    }
    if (startsWithLetters(rest, "nan")) {
        if (rest.size() > 3 && rest[3] == '(') return unsure;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return settled(decimal(negative ? -nan : nan));
    }
    return notANumber;
}

int hexDigitValue(char byte) {
    if (isDigit(byte)) return byte - '0';
    const char lower = static_cast<char>(byte | 0x20);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// "0x" and hex digits: strtod's value, exact while it fits the 53 bits of a double; the
// integer conversion stops at the x, so such a word is never whole. Points and binary
// exponents are left to strtod.
QuickReading readHexNumber(std::string_view rest, bool negative) {
    std::uint64_t value = 0;
    std::size_t i = 2;
    for (; i < rest.size() && hexDigitValue(rest[i]) >= 0; ++i) {
        if (i - 2 >= 13) return unsure;
        value = value * 16 + static_cast<std::uint64_t>(hexDigitValue(rest[i]));
    }
    if (i < rest.size() && (rest[i] == '.' || (rest[i] | 0x20) == 'p')) return unsure;
    const double magnitude = static_cast<double>(value);
    return settled(decimal(negative ? -magnitude : magnitude));
}

}  // namespace

// Settles the usual number words exactly as the plain conversions would, without them:
// integers that fill the word, decimals of at most 15 significant digits whose power of ten
// is exact (one correctly rounded operation on two exact doubles gives strtod's result),
// values certain to overflow or underflow, short hex numbers, "inf", "nan", and words no
// conversion can start on. Leading white space, long digit strings, NaN payloads and the
// borders of the double range stay unsure.
QuickReading readNumberQuickly(std::string_view word) {
    if (word.empty() || isConversionSpace(word[0])) return unsure;
    std::size_t i = 0;
    if (word[0] == '+' || word[0] == '-') ++i;
    if (i == word.size()) return notANumber;
    const std::string_view rest = word.substr(i);
    const bool negative = word[0] == '-';
    if (const std::optional<std::int32_t> value = shortInteger(rest, negative)) {
        return settled(literal(INT, *value));
    }
    if (!isDigit(rest[0]) && rest[0] != '.') return readNamedNumber(rest, negative);
    if (rest.size() > 1 && rest[0] == '0' && (rest[1] | 0x20) == 'x') return readHexNumber(rest, negative);

    DecimalPrefix prefix = readDecimalPrefix(word, i);
    prefix.negative = negative;
    if (prefix.integerDigits + prefix.fractionDigits == 0) return notANumber;
    if (prefix.wholeWord) {
        const std::int64_t value = prefix.negative ? -prefix.integerPart : prefix.integerPart;
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            return settled(literal(INT, static_cast<std::int32_t>(value)));
        }
    }
    if (prefix.mantissa == 0) return settled(decimal(prefix.negative ? -0.0 : 0.0));

    const std::int64_t powerOfTen = prefix.exponent - static_cast<std::int64_t>(prefix.fractionDigits);
    const std::int64_t magnitude = static_cast<std::int64_t>(prefix.significant) - 1 + powerOfTen;
    // A capped exponent only bounds the real magnitude from one side: a positive one can
    // prove an overflow and a negative one an underflow, never the other way round, since
    // many digits can offset the part of the exponent that was cut off.
    const bool overflows = magnitude >= 310 && !(prefix.exponentCapped && prefix.exponent < 0);
    const bool underflows = magnitude <= -330 && !(prefix.exponentCapped && prefix.exponent > 0);
    if (overflows || underflows) return integerPrefixOf(prefix);
    if (prefix.exponentCapped) return unsure;
    if (prefix.significant > 15 || powerOfTen > 22 || powerOfTen < -22) return unsure;

    const double mantissa = static_cast<double>(prefix.mantissa);
    const double power = exactPowersOfTen[static_cast<std::size_t>(powerOfTen < 0 ? -powerOfTen : powerOfTen)];
    const double value = powerOfTen < 0 ? mantissa / power : mantissa * power;
    return settled(decimal(prefix.negative ? -value : value));
}

}  // namespace vorn
