// Splits program text into statements and words, and classifies each word as a token.
#include "parser.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <new>
#include <optional>

namespace vorn {

namespace {

// ---------------------------------------------------------------------------------------------
// Splitting.

enum ByteClass : std::uint8_t { wordByte, backslash, quote, lineFeed, semicolon, punctuation, blank };

constexpr std::array<ByteClass, 256> makeByteClasses() {
    std::array<ByteClass, 256> classes{};
    classes[static_cast<unsigned char>('\\')] = backslash;
    classes[static_cast<unsigned char>('"')] = quote;
    classes[static_cast<unsigned char>('\n')] = lineFeed;
    classes[static_cast<unsigned char>(';')] = semicolon;
    for (const char mark : {',', '{', '}', '(', ')'}) {
        classes[static_cast<unsigned char>(mark)] = punctuation;
    }
    classes[static_cast<unsigned char>(' ')] = blank;
    return classes;
}

constexpr std::array<ByteClass, 256> byteClasses = makeByteClasses();

ByteClass classOf(char byte) { return byteClasses[static_cast<unsigned char>(byte)]; }

// One forward pass over the text. The sink hears word(view) for each word, endStatement() at
// each semicolon outside a literal, and endText() once at the end; it alone decides whether
// the statement open at the end is recorded. A word is a view of the text, unless a dropped
// line feed cut it in two: then it is joined in storage that lives as long as the splitter.
template <class Sink>
class Splitter {
public:
    Splitter(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

    // Between words only separators are read; anything else starts a word.
    void run() {
        const std::size_t size = text_.size();
        std::size_t i = 0;
        while (i < size) {
            const ByteClass kind = classOf(text_[i]);
            if (kind == blank || kind == lineFeed) {
                ++i;
            } else if (kind == semicolon) {
                sink_.endStatement();
                ++i;
            } else if (kind == punctuation) {
                sink_.word(text_.substr(i, 1));
                ++i;
            } else {
                i = readWord(i);
            }
        }
        sink_.endText();
    }

private:
    // Reads the word that starts at `start` and hands it over; gives the position after it.
    // Blanks, semicolons and punctuation end it outside a literal; a backslash shields the
    // next byte; a quote opens a literal that runs to the next unshielded quote.
    std::size_t readWord(std::size_t start) {
        const std::size_t size = text_.size();
        std::size_t i = skipWordBytes(start);
        while (i < size) {
            const ByteClass kind = classOf(text_[i]);
            if (kind == backslash) {
                i = skipWordBytes(std::min(i + 2, size));
            } else if (kind == quote) {
                i = skipWordBytes(afterLiteral(i + 1));
            } else if (kind == lineFeed) {
                return readCutWord(start, i);
            } else {
                break;
            }
        }
        sink_.word(text_.substr(start, i - start));
        return i;
    }

    // The position of the first byte at or after `i` that is not an ordinary word byte.
    std::size_t skipWordBytes(std::size_t i) const {
        const char* const bytes = text_.data();
        const std::size_t size = text_.size();
        // Four bytes a step: words are short, so the loop's own cost matters.
        while (i + 4 <= size) {
            if (classOf(bytes[i]) != wordByte) return i;
            if (classOf(bytes[i + 1]) != wordByte) return i + 1;
            if (classOf(bytes[i + 2]) != wordByte) return i + 2;
            if (classOf(bytes[i + 3]) != wordByte) return i + 3;
            i += 4;
        }
        while (i < size && classOf(bytes[i]) == wordByte) ++i;
        return i;
    }

    // The position after the quote that closes a literal whose bytes start at `i`, or the end.
    // Each byte is looked at a bounded number of times, however many backslashes there are.
    std::size_t afterLiteral(std::size_t i) const {
        const std::size_t size = text_.size();
        std::size_t close = std::min(text_.find('"', i), size);
        while (true) {
            const std::size_t shield = text_.substr(i, close - i).find('\\');
            if (shield == std::string_view::npos) return std::min(close + 1, size);
            i += shield + 2;
            if (i >= size) return size;
            if (i > close) close = std::min(text_.find('"', i), size);
        }
    }

    // The rare word that a line feed outside a literal runs through: the feed is dropped and
    // the word goes on, so its bytes are gathered apart from the text.
    std::size_t readCutWord(std::size_t start, std::size_t lineFeedAt) {
        std::string word(text_.substr(start, lineFeedAt - start));
        std::size_t i = lineFeedAt + 1;
        while (i < text_.size()) {
            const ByteClass kind = classOf(text_[i]);
            if (kind == blank || kind == semicolon || kind == punctuation) break;
            if (kind == lineFeed) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            if (kind == backslash) end = std::min(i + 2, text_.size());
            if (kind == quote) end = afterLiteral(i + 1);
            word.append(text_.substr(i, end - i));
            i = end;
        }
        joined_.push_back(std::move(word));
        sink_.word(joined_.back());
        return i;
    }

    std::string_view text_;
    Sink& sink_;
    std::deque<std::string> joined_;
};

template <class Sink>
void split(std::string_view text, Sink& sink) {
    Splitter<Sink>(text, sink).run();
}

// Builds the parser's statement list.
struct LinesSink {
    Parser& parser;

    void word(std::string_view word) { parser.currentLine.emplace_back(word); }
    void endStatement() {
        parser.lines.push_back(std::move(parser.currentLine));
        parser.currentLine.clear();
    }
    void endText() {
        if (!parser.currentLine.empty()) endStatement();
    }
};

// Writes the statement dump, each word followed by ", " and each statement by a line feed,
// to the end of `out`, through a small buffer: a word then costs a copy within the cache
// rather than a call into the string.
class DumpWriter {
public:
    explicit DumpWriter(std::string& out) : out_(out) {}
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    void word(std::string_view word) {
        if (word.size() + 2 > capacity - used_) {
            flush();
            if (word.size() + 2 > capacity) {
                appendInPieces(word);
                out_.append(", ");
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, word.data(), word.size());
        used_ += word.size();
        buffer_[used_++] = ',';
        buffer_[used_++] = ' ';
    }
    void endStatement() {
        if (used_ == capacity) flush();
        buffer_[used_++] = '\n';
    }
    // Must be called once the dump is complete.
    void flush() {
        out_.append(buffer_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t capacity = 16 * 1024;

    // A huge word goes over a megabyte at a time: one copy of hundreds of megabytes into
    // fresh memory is several times slower per byte than the same bytes in pieces.
    void appendInPieces(std::string_view word) {
        constexpr std::size_t piece = 1 << 20;
        for (std::size_t at = 0; at < word.size(); at += piece) out_.append(word.substr(at, piece));
    }

    std::string& out_;
    std::array<char, capacity> buffer_;
    std::size_t used_ = 0;
};

// The dump is never longer than three bytes for each byte of text: a one-byte word gains
// ", ", each line feed stands for a semicolon, and the end of the text may add one more.
std::size_t maxDumpSize(std::size_t textSize) { return 3 * textSize + 1; }

// Builds the dump and counts tokens, one per word and one per statement, as the text is split.
class DumpSink {
public:
    explicit DumpSink(std::string& dump) : writer_(dump) {}

    void word(std::string_view word) {
        writer_.word(word);
        ++tokenCount_;
        statementHasWords_ = true;
    }
    void endStatement() {
        writer_.endStatement();
        ++tokenCount_;
        statementHasWords_ = false;
    }
    void endText() {
        if (statementHasWords_) endStatement();
        writer_.flush();
    }
    std::size_t tokenCount() const { return tokenCount_; }

private:
    DumpWriter writer_;
    std::size_t tokenCount_ = 0;
    bool statementHasWords_ = false;
};

// Classifies words as they are split and hands the tokens on in batches, until the receiver
// asks for no more. With TokenDetail::operands only a word that follows "print" or "exit"
// is classified in full; any other word is print, exit, or an inert token.
class TokenSink {
public:
    TokenSink(const TokenBatchSink& deliver, TokenDetail detail) : deliver_(deliver), detail_(detail) {}

    void word(std::string_view word) {
        if (wanted_) {
            // Built in its slot: a token is too large to copy for nothing.
            new (&batch_[count_]) TokenView(classifyAsNeeded(word));
            added();
        }
        statementHasWords_ = true;
    }
    void endStatement() {
        if (wanted_) {
            batch_[count_] = TokenView{};
            added();
        }
        operandNext_ = false;
        statementHasWords_ = false;
    }
    void endText() {
        if (statementHasWords_) endStatement();
        deliverBatch();
    }

private:
    static constexpr std::size_t batchSize = 1024;

    // A word that is no operand of print or exit is passed over whatever it is, so no one can
    // tell its classification: sparing it the classifier changes nothing but the time taken.
    TokenView classifyAsNeeded(std::string_view word) {
        const bool operand = operandNext_ || detail_ == TokenDetail::every;
        operandNext_ = word == "print" || word == "exit";
        if (operand) return classifyWord(word);
        if (operandNext_) return {word == "print" ? PRINT : EXIT, NONE, 0};
        return inertToken;
    }

    void added() {
        if (++count_ == batchSize) deliverBatch();
    }
    void deliverBatch() {
        if (count_ != 0 && wanted_) wanted_ = deliver_(std::span<const TokenView>(batch_.data(), count_));
        count_ = 0;
    }

    const TokenBatchSink& deliver_;
    const TokenDetail detail_;
    std::array<TokenView, batchSize> batch_;
    std::size_t count_ = 0;
    bool statementHasWords_ = false;
    bool operandNext_ = false;
    bool wanted_ = true;
};

// Hears the splitter for two sinks at once.
template <class First, class Second>
struct BothSinks {
    First& first;
    Second& second;

    void word(std::string_view word) {
        first.word(word);
        second.word(word);
    }
    void endStatement() {
        first.endStatement();
        second.endStatement();
    }
    void endText() {
        first.endText();
        second.endText();
    }
};

// ---------------------------------------------------------------------------------------------
// Classifying.

struct KeywordEntry {
    std::string_view word;
    keywords keyword;
};

constexpr std::array<KeywordEntry, 13> keywordTable{{
    {"fun", FUN},
    {"print", PRINT},
    {"return", RETURN},
    {"exit", EXIT},
    {"int", TYPE_INT},
    {"{", OPEN_BRACE},
    {"}", CLOSE_BRACE},
    {"(", OPEN_PAREN},
    {")", CLOSE_PAREN},
    {"+", ADD},
    {"-", SUBTRACT},
    {"*", MULTIPLY},
    {"/", DIVIDE},
}};

// Every keyword begins with a byte of its own, so one look-up finds the only candidate.
constexpr std::array<std::int8_t, 256> makeKeywordIndex() {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t entry = 0; entry < keywordTable.size(); ++entry) {
        std::int8_t& slot = index[static_cast<unsigned char>(keywordTable[entry].word[0])];
        if (slot != -1) throw "two keywords begin with the same byte";
        slot = static_cast<std::int8_t>(entry);
    }
    return index;
}

constexpr std::array<std::int8_t, 256> keywordByFirstByte = makeKeywordIndex();

std::optional<keywords> findKeyword(std::string_view word) {
    const int entry = keywordByFirstByte[static_cast<unsigned char>(word[0])];
    if (entry < 0 || keywordTable[static_cast<std::size_t>(entry)].word != word) return std::nullopt;
    return keywordTable[static_cast<std::size_t>(entry)].keyword;
}

TokenView literal(valtype type, std::int32_t integer) { return {VALUE, type, integer}; }
TokenView decimal(double value) { return {VALUE, DEC, value}; }

struct IntConversion {
    bool accepted;  // a prefix converts, within the 32-bit range
    bool whole;     // ... and the conversion consumed the entire word
    std::int32_t value;
};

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

std::optional<double> convertDec(const std::string& word) {
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    if (end == start || errno == ERANGE) return std::nullopt;
    return value;
}

// A word the integer conversion takes whole is an integer; otherwise a decimal if the decimal
// conversion takes it; otherwise an integer if the integer conversion takes a prefix.
std::optional<TokenView> convertNumber(std::string_view word) {
    static std::string terminated;  // the conversions need a NUL after the word
    terminated.assign(word);
    const IntConversion integer = convertInt(terminated);
    if (integer.whole) return literal(INT, integer.value);
    if (const std::optional<double> value = convertDec(terminated)) return decimal(*value);
    if (integer.accepted) return literal(INT, integer.value);
    return std::nullopt;
}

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
struct QuickReading {
    enum Outcome { number, notANumber, unsure } outcome;
    TokenView token;
};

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

std::optional<TokenView> classifyNumber(std::string_view word, bool useShortcuts) {
    if (useShortcuts) {
        const QuickReading reading = readNumberQuickly(word);
        if (reading.outcome == QuickReading::number) return reading.token;
        if (reading.outcome == QuickReading::notANumber) return std::nullopt;
    }
    return convertNumber(word);
}

std::string_view withoutQuotes(std::string_view word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        return word.substr(1, word.size() - 2);
    }
    return word;
}

// Only a word that starts with one of these bytes can be a number: white space, a sign, a
// digit, a point, or the i and n of inf and nan.
constexpr std::array<bool, 256> makeNumberStarts() {
    std::array<bool, 256> starts{};
    for (const char byte : std::string_view(" \t\n\v\f\r+-.0123456789iInN")) {
        starts[static_cast<unsigned char>(byte)] = true;
    }
    return starts;
}

constexpr std::array<bool, 256> numberStarts = makeNumberStarts();

TokenView classify(std::string_view word, bool useShortcuts) {
    if (const std::optional<keywords> keyword = findKeyword(word)) return {*keyword, NONE, 0};
    if (!useShortcuts || numberStarts[static_cast<unsigned char>(word[0])]) {
        if (const std::optional<TokenView> number = classifyNumber(word, useShortcuts)) return *number;
    }
    if (word == "true" || word == "false") return {VALUE, BOOL, word == "true"};
    return {VALUE, STRING, withoutQuotes(word)};
}

}  // namespace

TokenView classifyWord(std::string_view word) { return classify(word, true); }

TokenView classifyWordPlainly(std::string_view word) { return classify(word, false); }

bool Parser::canInt(const std::string& word) { return convertInt(word).accepted; }

bool Parser::canDec(const std::string& word) { return convertDec(word).has_value(); }

void Parser::parseLines(std::string text, Logger log) {
    log.debug("Parsing lines...");
    currentLine.clear();
    lines.clear();
    LinesSink sink{*this};
    split(text, sink);
    log.debug("Lines have been parsed.");
    log.debugInPlace(maxDumpSize(text.size()), [this](std::string& dump) {
        DumpWriter writer(dump);
        for (const std::vector<std::string>& line : lines) {
            for (const std::string& word : line) writer.word(word);
            writer.endStatement();
        }
        writer.flush();
    });
}

void Parser::processLines() {
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) tokens.push_back(toToken(classifyWord(word)));
        tokens.emplace_back();
    }
}

std::size_t Parser::describeLines(std::string_view text, Logger log) {
    log.debug("Parsing lines...");
    // Splitting writes nothing, so announcing its end first changes no output; it lets the
    // dump be built straight into the log instead of being copied there.
    log.debug("Lines have been parsed.");
    std::size_t tokenCount = 0;
    log.debugInPlace(maxDumpSize(text.size()), [&text, &tokenCount](std::string& dump) {
        DumpSink sink(dump);
        split(text, sink);
        tokenCount = sink.tokenCount();
    });
    return tokenCount;
}

void Parser::streamTokens(std::string_view text, TokenDetail detail, const TokenBatchSink& sink) {
    TokenSink tokenSink(sink, detail);
    split(text, tokenSink);
}

std::size_t Parser::streamTokens(std::string_view text, TokenDetail detail, Logger log,
                                 std::string& heldEntries, const TokenBatchSink& sink) {
    log.debug("Parsing lines...");
    log.debug("Lines have been parsed.");
    std::size_t tokenCount = 0;
    log.debugInPlace(maxDumpSize(text.size()), [&](std::string& dump) {
        const LogRedirect redirect(heldEntries);
        DumpSink dumpSink(dump);
        TokenSink tokenSink(sink, detail);
        BothSinks<DumpSink, TokenSink> both{dumpSink, tokenSink};
        split(text, both);
        tokenCount = dumpSink.tokenCount();
    });
    return tokenCount;
}

}  // namespace vorn
