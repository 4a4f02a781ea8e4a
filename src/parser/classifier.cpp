// Turns one word into its token: a keyword from the table, a number, a boolean, or a string.
#include "parser/classifier.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/numbers.h"

namespace vorn {

namespace {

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
constexpr bool keywordsBeginWithBytesOfTheirOwn() {
    for (std::size_t a = 0; a < keywordTable.size(); ++a) {
        for (std::size_t b = a + 1; b < keywordTable.size(); ++b) {
            if (keywordTable[a].word[0] == keywordTable[b].word[0]) return false;
        }
    }
    return true;
}
static_assert(keywordsBeginWithBytesOfTheirOwn(), "two keywords begin with the same byte");

constexpr std::array<std::int8_t, 256> makeKeywordIndex() {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t entry = 0; entry < keywordTable.size(); ++entry) {
        index[static_cast<unsigned char>(keywordTable[entry].word[0])] = static_cast<std::int8_t>(entry);
    }
    return index;
}

constexpr std::array<std::int8_t, 256> keywordByFirstByte = makeKeywordIndex();

std::optional<keywords> findKeyword(std::string_view word) {
    const int entry = keywordByFirstByte[static_cast<unsigned char>(word[0])];
    if (entry < 0 || keywordTable[static_cast<std::size_t>(entry)].word != word) return std::nullopt;
    return keywordTable[static_cast<std::size_t>(entry)].keyword;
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

constexpr std::array<std::string_view, 2> booleanWords = {"true", "false"};

TokenView classify(std::string_view word, bool useShortcuts) {
    if (word.empty()) return {VALUE, STRING, word};  // the splitter makes none, but a caller may
    if (const std::optional<keywords> keyword = findKeyword(word)) return {*keyword, NONE, 0};
    if (!useShortcuts || numberStarts[static_cast<unsigned char>(word[0])]) {
        if (const std::optional<TokenView> number = classifyNumber(word, useShortcuts)) return *number;
    }
    if (word == booleanWords[0] || word == booleanWords[1]) return {VALUE, BOOL, word == booleanWords[0]};
    return {VALUE, STRING, withoutQuotes(word)};
}

}  // namespace

TokenView classifyWord(std::string_view word) { return classify(word, true); }

TokenView classifyWordPlainly(std::string_view word) { return classify(word, false); }


std::vector<std::string_view> languageWords() {
    std::vector<std::string_view> words;
    for (const KeywordEntry& entry : keywordTable) {
        if (std::isalpha(static_cast<unsigned char>(entry.word[0])) != 0) words.push_back(entry.word);
    }
    words.insert(words.end(), booleanWords.begin(), booleanWords.end());
    return words;
}

}  // namespace vorn
