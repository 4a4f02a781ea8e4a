// What the splitter's words become: the statement list, the statement dump in the log, and
// the tokens a run is handed in batches.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parser.h"
#include "parser/splitter.h"
#include "token.h"

namespace vorn {

// Builds the parser's statement list.
struct LinesSink {
    Parser& parser;

    void word(const SplitWord& word) { parser.currentLine.emplace_back(word.bytes); }
    void endStatement() {
        parser.lines.push_back(std::move(parser.currentLine));
        parser.currentLine.clear();
    }
    void endText() {
        if (!parser.currentLine.empty()) endStatement();
    }
};

// Writes the statement dump, each word followed by ", " and each statement by a line feed,
// to the end of `out`, through a small buffer: a short word then costs one fixed-size copy
// within the cache rather than a call into the string.
class DumpWriter {
public:
    explicit DumpWriter(std::string& out) : out_(out) {}
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    void word(const SplitWord& word) {
        const std::size_t size = word.bytes.size();
        if (size + 2 > capacity - used_) {
            flush();
            if (size + 2 > capacity) {
                appendInPieces(word.bytes);
                out_.append(", ");
                return;
            }
        }
        char* const at = buffer_.data() + used_;
        // The buffer has room past its capacity for the bytes a fixed-size copy moves too many.
        if (size <= shortWord && word.readable >= shortWord) {
            std::memcpy(at, word.bytes.data(), shortWord);
        } else {
            std::memcpy(at, word.bytes.data(), size);
        }
        std::memcpy(at + size, ", ", 2);
        used_ += size + 2;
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
    static constexpr std::size_t shortWord = 16;

    // A huge word goes over a megabyte at a time: one copy of hundreds of megabytes into
    // fresh memory is several times slower per byte than the same bytes in pieces.
    void appendInPieces(std::string_view word) {
        constexpr std::size_t piece = 1 << 20;
        for (std::size_t at = 0; at < word.size(); at += piece) out_.append(word.substr(at, piece));
    }

    std::string& out_;
    std::array<char, capacity + shortWord> buffer_;
    std::size_t used_ = 0;
};

// The dump is never longer than three bytes for each byte of text: a one-byte word gains
// ", ", each semicolon becomes a line feed, and the end of the text may add one more.
inline std::size_t maxDumpSize(std::size_t textSize) { return 3 * textSize + 1; }

// Builds the dump and counts tokens, one per word and one per statement, as the text is split.
class DumpSink {
public:
    explicit DumpSink(std::string& dump) : writer_(dump) {}

    void word(const SplitWord& word) {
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
// asks for no more: every token, or with TokenDetail::effects only those a run acts on.
class TokenSink {
public:
    TokenSink(const TokenBatchSink& deliver, TokenDetail detail) : deliver_(deliver), detail_(detail) {}

    void word(const SplitWord& word) {
        statementHasWords_ = true;
        if (detail_ == TokenDetail::every) {
            add(classifyWord(word.bytes));
        } else if (operandNext_) {
            operandNext_ = false;
            add(classifyWord(word.bytes));
        } else if (const std::optional<keywords> statement = statementKeyword(word.bytes)) {
            operandNext_ = true;
            add(TokenView{*statement, NONE, 0});
        }
    }
    void endStatement() {
        if (detail_ == TokenDetail::every || operandNext_) add(TokenView{});
        operandNext_ = false;
        statementHasWords_ = false;
    }
    void endText() {
        if (statementHasWords_) endStatement();
        deliverBatch();
    }

private:
    static constexpr std::size_t batchSize = 1024;

    static std::optional<keywords> statementKeyword(std::string_view word) {
        if (word.size() == 5 && std::memcmp(word.data(), "print", 5) == 0) return PRINT;
        if (word.size() == 4 && std::memcmp(word.data(), "exit", 4) == 0) return EXIT;
        return std::nullopt;
    }

    void add(const TokenView& token) {
        if (!wanted_) return;
        batch_[count_] = token;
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
    bool operandNext_ = false;  // the last token was a print or exit that takes the next
    bool wanted_ = true;
};

// Hears the splitter for two sinks at once.
template <class First, class Second>
struct BothSinks {
    First& first;
    Second& second;

    void word(const SplitWord& word) {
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

}  // namespace vorn
