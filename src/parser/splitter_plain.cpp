// The splitter as the language states it, a byte at a time with its two flags: the reference
// that the block splitter must always agree with.
#include <string>
#include <string_view>
#include <vector>

#include "parser.h"
#include "parser/literal_state.h"

namespace vorn {

namespace {

bool isPunctuation(char byte) {
    return byte == ',' || byte == '{' || byte == '}' || byte == '(' || byte == ')';
}

class PlainSplitter {
public:
    std::vector<std::vector<std::string>> run(std::string_view text) {
        for (const char byte : text) take(byte);
        endWord();
        if (!currentLine_.empty()) lines_.push_back(std::move(currentLine_));
        return std::move(lines_);
    }

private:
    // The first rule whose condition holds decides.
    void take(char byte) {
        if (escaped_) {
            currentWord_.push_back(byte);
            escaped_ = false;
        } else if (byte == '\\') {
            escaped_ = true;
            currentWord_.push_back(byte);
        } else if (byte == '"') {
            currentWord_.push_back(byte);
            inString_ = !inString_;
        } else if (inString_) {
            currentWord_.push_back(byte);
        } else if (byte == '\n') {
            // Dropped, and the word goes on.
        } else if (byte == ';') {
            endWord();
            lines_.push_back(currentLine_);
            currentLine_.clear();
        } else if (isPunctuation(byte)) {
            endWord();
            currentLine_.emplace_back(1, byte);
        } else if (byte == ' ') {
            endWord();
        } else {
            currentWord_.push_back(byte);
        }
    }

    void endWord() {
        if (currentWord_.empty()) return;
        currentLine_.push_back(currentWord_);
        currentWord_.clear();
    }

    std::string currentWord_;
    std::vector<std::string> currentLine_;
    std::vector<std::vector<std::string>> lines_;
    bool inString_ = false;
    bool escaped_ = false;
};

}  // namespace

std::vector<std::vector<std::string>> splitPlainly(std::string_view text) { return PlainSplitter().run(text); }

std::size_t findStatementEnd(std::string_view text) {
    LiteralState state;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state.take(text[i]) && text[i] == ';') return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace vorn
