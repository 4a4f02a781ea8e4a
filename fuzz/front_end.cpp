// Fuzzes the front end: arbitrary text through the splitter and the classifier, checking the
// properties every statement list and token list must have, and that the block splitter
// agrees with the plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/console.h"
#include "parser/parser.h"
#include "parser/splitter_plain.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool isSeparator(char byte) {
    return byte == ' ' || byte == ';' || byte == '\n' || byte == ',' || byte == '{' ||
           byte == '}' || byte == '(' || byte == ')';
}

// Outside literals and escapes a word holds no separator, unless it is a punctuation word.
void checkWord(const std::string& word) {
    require(!word.empty());
    if (word.size() == 1 && word.find_first_of(",{}()") == 0) return;
    bool inString = false;
    bool escaped = false;
    for (const char byte : word) {
        if (escaped) {
            escaped = false;
        } else if (byte == '\\') {
            escaped = true;
        } else if (byte == '"') {
            inString = !inString;
        } else if (!inString) {
            require(!isSeparator(byte));
        }
    }
}

bool sameTokens(const std::vector<vorn::Token>& a, const std::vector<vorn::Token>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].keyword != b[i].keyword || a[i].type != b[i].type ||
            a[i].value.data.index() != b[i].value.data.index()) {
            return false;
        }
        if (a[i].type == vorn::STRING && a[i].value.data != b[i].value.data) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vorn::Parser parser;
    parser.parseLines(text, vorn::Logger{});
    const auto lines = parser.lines;
    std::size_t wordCount = 0;
    for (const auto& line : lines) {
        for (const std::string& word : line) checkWord(word);
        wordCount += line.size();
    }

    parser.parseLines(text, vorn::Logger{});
    require(parser.lines == lines);
    // The block splitter agrees with the plain one, byte at a time.
    require(vorn::splitPlainly(text) == lines);

    parser.processLines();
    const std::vector<vorn::Token> tokens = parser.getTokens();
    require(sameTokens(tokens, parser.getTokens()));
    require(tokens.size() == wordCount + lines.size());
    std::size_t ends = 0;
    for (const vorn::Token& token : tokens) ends += token.keyword == vorn::END;
    require(ends == lines.size());
    require(tokens.empty() || tokens.back().keyword == vorn::END);

    // The driver's streaming path sees the same tokens.
    // The run's trace shows the dump that parseLines logs, byte for byte.
    static std::string shown;
    shown.clear();
    vorn::logList.clear();
    parser.parseLines(text, vorn::Logger{});
    vorn::setConsoleHooks({[](std::string_view bytes) {
                               shown.append(bytes);
                               return true;
                           },
                           nullptr});
    vorn::Parser::writeTrace(text);
    vorn::consoleFlush();
    vorn::setConsoleHooks({});
    require(shown == vorn::logList);

    std::vector<vorn::Token> streamedTokens;
    vorn::Parser::streamTokens(text, vorn::TokenDetail::every, [&](std::span<const vorn::TokenView> batch) {
        for (const vorn::TokenView& token : batch) streamedTokens.push_back(vorn::toToken(token));
        return true;
    });
    require(sameTokens(tokens, streamedTokens));

    vorn::logList.clear();
    return 0;
}
