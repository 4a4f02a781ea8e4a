// The splitter as the language states it, a byte at a time with its two flags, and the joining
// of a file's lines: the references that the block splitter and the run must agree with.
#include "parser/splitter_plain.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

void joinLines(std::string& raw) {
    std::size_t from = 0;
    if (raw.starts_with("#!")) {
        const std::size_t lineEnd = raw.find('\n');
        from = lineEnd == std::string::npos ? raw.size() : lineEnd + 1;
    }
    std::size_t to = 0;
    while (from < raw.size()) {
        const void* found = std::memchr(raw.data() + from, '\n', raw.size() - from);
        const std::size_t lineEnd =
            found == nullptr ? raw.size() : static_cast<const char*>(found) - raw.data();
        if (to != from) std::memmove(raw.data() + to, raw.data() + from, lineEnd - from);
        to += lineEnd - from;
        from = lineEnd + 1;
    }
    raw.resize(to);
}

}  // namespace vorn
