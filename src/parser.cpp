// Splits program text into statements and words, and classifies each word as a token.
#include "parser.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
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

constexpr std::size_t noWord = std::string_view::npos;

// One forward pass over the text. The sink hears word(view) for each word, endStatement() at
// each semicolon outside a literal, and endText() once at the end; it alone decides whether
// the statement open at the end is recorded. A word is handed over as a view of the text,
// unless a dropped line feed cut it in two: then it is joined in storage that lives as long
// as the splitter.
template <class Sink>
class Splitter {
public:
    Splitter(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

    void run() {
        bool inString = false;
        bool escaped = false;
        const std::size_t size = text_.size();
        for (std::size_t i = 0; i < size; ++i) {
            const ByteClass kind = classOf(text_[i]);
            if (escaped) {
                keep(i);
                escaped = false;
            } else if (kind == backslash) {
                keep(i);
                escaped = true;
            } else if (kind == quote) {
                keep(i);
                inString = !inString;
            } else if (inString) {
                i = lastStringByte(i);
            } else {
                i = applyOutsideString(kind, i);
            }
        }
        endWord(size);
        sink_.endText();
    }

private:
    // Inside a literal every byte but the backslash and the quote is kept; the word is open.
    std::size_t lastStringByte(std::size_t i) const {
        while (i + 1 < text_.size() && classOf(text_[i + 1]) != backslash &&
               classOf(text_[i + 1]) != quote) {
            ++i;
        }
        return i;
    }

    // The rules for a byte outside a literal and not shielded; gives the last byte handled.
    std::size_t applyOutsideString(ByteClass kind, std::size_t i) {
        switch (kind) {
            case lineFeed:
                cutAtLineFeed(i);
                return i;
            case semicolon:
                endWord(i);
                sink_.endStatement();
                return i;
            case punctuation:
                endWord(i);
                sink_.word(text_.substr(i, 1));
                return i;
            case blank:
                endWord(i);
                return i;
            default:
                keep(i);
                while (i + 1 < text_.size() && classOf(text_[i + 1]) == wordByte) ++i;
                return i;
        }
    }

    void keep(std::size_t i) {
        if (wordStart_ == noWord) wordStart_ = i;
    }

    // A dropped line feed does not end the word: what came before it is set aside.
    void cutAtLineFeed(std::size_t i) {
        if (wordStart_ == noWord) return;
        pieces_.append(text_.substr(wordStart_, i - wordStart_));
        wordStart_ = noWord;
        inPieces_ = true;
    }

    void endWord(std::size_t end) {
        if (inPieces_) {
            if (wordStart_ != noWord) pieces_.append(text_.substr(wordStart_, end - wordStart_));
            joined_.push_back(std::move(pieces_));
            pieces_.clear();
            inPieces_ = false;
            sink_.word(joined_.back());
        } else if (wordStart_ != noWord) {
            sink_.word(text_.substr(wordStart_, end - wordStart_));
        }
        wordStart_ = noWord;
    }

    std::string_view text_;
    Sink& sink_;
    std::size_t wordStart_ = noWord;
    std::string pieces_;
    bool inPieces_ = false;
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

// The statement dump: each word followed by ", ", each statement by a line feed.
void appendDumpWord(std::string& dump, std::string_view word) {
    dump.append(word).append(", ");
}

// Builds the dump and counts tokens, one per word and one per statement, as the text is split.
struct DumpSink {
    std::string dump;
    std::size_t tokenCount = 0;
    bool statementHasWords = false;

    void word(std::string_view word) {
        appendDumpWord(dump, word);
        ++tokenCount;
        statementHasWords = true;
    }
    void endStatement() {
        dump.push_back('\n');
        ++tokenCount;
        statementHasWords = false;
    }
    void endText() {
        if (statementHasWords) endStatement();
    }
};

// Classifies words as they are split and hands the tokens on in batches.
class TokenSink {
public:
    explicit TokenSink(const TokenBatchSink& deliver) : deliver_(deliver) { batch_.reserve(batchSize); }

    void word(std::string_view word) {
        add(classifyWord(word));
        statementHasWords_ = true;
    }
    void endStatement() {
        add(TokenView{});
        statementHasWords_ = false;
    }
    void endText() {
        if (statementHasWords_) endStatement();
        deliverBatch();
    }

private:
    static constexpr std::size_t batchSize = 1024;

    void add(const TokenView& token) {
        batch_.push_back(token);
        if (batch_.size() == batchSize) deliverBatch();
    }
    void deliverBatch() {
        if (!batch_.empty()) deliver_(batch_);
        batch_.clear();
    }

    const TokenBatchSink& deliver_;
    std::vector<TokenView> batch_;
    bool statementHasWords_ = false;
};

void logSplit(const Logger& log, std::string_view dump) {
    log.debug("Lines have been parsed.");
    log.debug(dump);
}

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

constexpr std::size_t longestKeyword = 6;

std::optional<keywords> findKeyword(std::string_view word) {
    if (word.size() > longestKeyword) return std::nullopt;
    for (const KeywordEntry& entry : keywordTable) {
        if (entry.word == word) return entry.keyword;
    }
    return std::nullopt;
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

bool isConversionSpace(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool startsWithLetters(std::string_view word, std::string_view lowerCase) {
    if (word.size() < lowerCase.size()) return false;
    for (std::size_t i = 0; i < lowerCase.size(); ++i) {
        if ((word[i] | 0x20) != lowerCase[i]) return false;
    }
    return true;
}

// Whether either conversion could take any prefix of the word: both skip white space and one
// sign, then need a digit, a point before a digit, or (strtod) "inf" or "nan" in any case.
bool mayBeNumber(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size() && isConversionSpace(word[i])) ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    if (i >= word.size()) return false;
    const std::string_view rest = word.substr(i);
    if (isDigit(rest[0])) return true;
    if (rest[0] == '.') return rest.size() > 1 && isDigit(rest[1]);
    return startsWithLetters(rest, "inf") || startsWithLetters(rest, "nan");
}

constexpr std::array<double, 23> exactPowersOfTen{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Settles the common shapes, [+-]digits and [+-]digits.digits, without the conversions.
// A decimal of at most 15 digits with at most 22 after the point is the quotient of two exact
// doubles, so one correctly rounded division equals strtod's result. Other words: nullopt.
std::optional<TokenView> convertSimpleNumber(std::string_view word) {
    std::size_t i = 0;
    const bool negative = word[0] == '-';
    if (word[0] == '+' || word[0] == '-') i = 1;
    constexpr int maxDigits = 15;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char byte = word[i];
        if (isDigit(byte)) {
            if (mantissa != 0 || byte != '0') ++digits;
            if (digits > maxDigits) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(byte - '0');
            if (point) ++fractionDigits;
        } else if (byte == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!point) {
        const std::int64_t value = negative ? -static_cast<std::int64_t>(mantissa)
                                            : static_cast<std::int64_t>(mantissa);
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return literal(INT, static_cast<std::int32_t>(value));
    }
    if (fractionDigits >= static_cast<int>(exactPowersOfTen.size())) return std::nullopt;
    const double magnitude =
        static_cast<double>(mantissa) / exactPowersOfTen[static_cast<std::size_t>(fractionDigits)];
    return decimal(negative ? -magnitude : magnitude);
}

std::optional<TokenView> classifyNumber(std::string_view word, bool useShortcuts) {
    if (useShortcuts) {
        if (!mayBeNumber(word)) return std::nullopt;
        if (const std::optional<TokenView> number = convertSimpleNumber(word)) return number;
    }
    return convertNumber(word);
}

std::string_view withoutQuotes(std::string_view word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        return word.substr(1, word.size() - 2);
    }
    return word;
}

TokenView classify(std::string_view word, bool useShortcuts) {
    if (const std::optional<keywords> keyword = findKeyword(word)) return {*keyword, NONE, 0};
    if (const std::optional<TokenView> number = classifyNumber(word, useShortcuts)) return *number;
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

    std::string dump;
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) appendDumpWord(dump, word);
        dump.push_back('\n');
    }
    logSplit(log, dump);
}

void Parser::processLines() {
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) tokens.push_back(toToken(classifyWord(word)));
        tokens.emplace_back();
    }
}

std::size_t Parser::describeLines(std::string_view text, Logger log) {
    log.debug("Parsing lines...");
    DumpSink sink;
    split(text, sink);
    logSplit(log, sink.dump);
    return sink.tokenCount;
}

void Parser::streamTokens(std::string_view text, const TokenBatchSink& sink) {
    TokenSink tokenSink(sink);
    split(text, tokenSink);
}

}  // namespace vorn
