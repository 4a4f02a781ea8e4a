// What the splitter's words become: the statement dump of a trace, and the tokens a run is
// handed in batches. (The statement list is the parser's own.)
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "parser/classifier.h"
#include "parser/statement_machine.h"
#include "parser/splitter.h"
#include "parser/token_stream.h"
#include "token.h"

namespace vorn {

// Whether a statement is open after a batch: whether its last event was a word.
inline bool leavesStatementOpen(const SplitBatch& batch, bool wasOpen) {
    return batch.empty() ? wasOpen : batch.endsInWord();
}

// The dump is never longer than three bytes for each byte of text: a one-byte word gains
// ", ", each semicolon becomes a line feed, and the end of the text may add one more.
inline std::size_t maxDumpSize(std::size_t textSize) { return 3 * textSize + 1; }

// Writes the statement dump, each word followed by ", " and each statement by a line feed,
// through a small buffer to `out`, as it is made: a dump held whole would be three times the
// text. The buffer's cursor lives in a local while a batch is written: the bytes written could
// otherwise alias it, and it would be reloaded after every word.
class DumpSink {
public:
    using Out = void (*)(std::string_view bytes);

    explicit DumpSink(Out out) : out_(out) {}
    DumpSink(const DumpSink&) = delete;
    DumpSink& operator=(const DumpSink&) = delete;

    void take(const SplitBatch& batch) {
        statementOpen_ = leavesStatementOpen(batch, statementOpen_);
        if (!batch.canReadAhead) {
            batch.forEach([this](const SplitEvent& event) {
                writeCarefully(buffer_.data() + used_, event);
            });
            return;
        }
        // A block's short events fit in batchRoom; longer words flush for themselves.
        if (used_ > capacity - batchRoom) flush();
        char* at = buffer_.data() + used_;
        if (const SplitEvent* leading = batch.leading()) at = writeCarefully(at, *leading);
        // The cursor and the walk are locals, which the bytes written cannot alias.
        for (SplitBatch::Walk walk = batch.blockEvents(); !walk.done();) {
            const SplitEvent event = walk.next();
            const std::size_t size = event.size;
            if (size > SplitBatch::readAhead) {
                at = writeCarefully(at, event);
                continue;
            }
            // A word and ", ", or a line feed, without a branch on which it is (the two bytes
            // of `tail` land in memory order on the little-endian targets vorn builds for).
            static_assert(std::endian::native == std::endian::little);
            const std::size_t isWord = size != 0;
            const auto tail = static_cast<std::uint16_t>(0x0a + isWord * (0x202c - 0x0a));  // "\n" or ", "
            std::memcpy(at, event.bytes, SplitBatch::readAhead);
            std::memcpy(at + size, &tail, sizeof tail);
            at += size + 1 + isWord;
        }
        used_ = static_cast<std::size_t>(at - buffer_.data());
    }
    void endText() {
        if (statementOpen_) writeCarefully(buffer_.data() + used_, SplitEvent{});
        flush();
    }

private:
    static constexpr std::size_t capacity = 16 * 1024;
    // Room for the short events of one block: at most 65, each at most readAhead + 2 bytes.
    static constexpr std::size_t batchRoom = 2048;

    // Writes one event with every check, and leaves room for a block's short events.
    char* writeCarefully(char* at, const SplitEvent& event) {
        used_ = static_cast<std::size_t>(at - buffer_.data());
        if (event.endsStatement()) {
            if (used_ == capacity) flush();
            buffer_[used_++] = '\n';
        } else {
            const std::size_t size = event.size;
            if (size + 2 > capacity - used_) {
                flush();
                if (size + 2 > capacity) {
                    out_(event.word());
                    out_(", ");
                    return buffer_.data() + used_;
                }
            }
            std::memcpy(buffer_.data() + used_, event.bytes, size);
            std::memcpy(buffer_.data() + used_ + size, ", ", 2);
            used_ += size + 2;
        }
        if (used_ > capacity - batchRoom) flush();
        return buffer_.data() + used_;
    }

    void flush() {
        if (used_ != 0) out_({buffer_.data(), used_});
        used_ = 0;
    }

    Out out_;
    // Room past the capacity for the bytes a fixed-size copy moves beyond a word.
    std::array<char, capacity + SplitBatch::readAhead> buffer_;
    std::size_t used_ = 0;
    bool statementOpen_ = false;
};

// Whether the event is the word "print" or "exit", told without a branch on its size when
// readAhead bytes may be read from it.
inline bool isStatementWord(const SplitEvent& event, bool canReadAhead) {
    if (!canReadAhead) return event.word() == "print" || event.word() == "exit";
    std::uint64_t head = 0;
    std::memcpy(&head, event.bytes, sizeof head);
    constexpr std::uint64_t print = 0x746e697270;  // "print", first byte lowest
    constexpr std::uint64_t exit = 0x74697865;     // "exit"
    const std::uint64_t five = (head & 0xffffffffff) ^ print;
    const std::uint64_t four = (head & 0xffffffff) ^ exit;
    return ((five | (event.size ^ 5)) == 0) | ((four | (event.size ^ 4)) == 0);
}

// The word's step in `machine`: an operand when one is waited for, whatever it is; else a print
// or exit told from its bytes, or a word of no effect.
inline StatementMachine::Step stepOfWord(StatementMachine& machine, const SplitEvent& event, bool canReadAhead) {
    const bool statementWord = !machine.waiting() && isStatementWord(event, canReadAhead);
    return machine.word(!statementWord ? VALUE : event.size == 5 ? PRINT : EXIT);
}

// Classifies words as they are split and hands the tokens on in batches, until the receiver
// asks for no more: every token, or with TokenDetail::effects only those a run acts on.
class TokenSink {
public:
    TokenSink(const TokenBatchSink& deliver, TokenDetail detail) : deliver_(deliver), detail_(detail) {}

    void take(const SplitBatch& batch) {
        if (!wanted_) return;
        statementOpen_ = leavesStatementOpen(batch, statementOpen_);
        if (detail_ == TokenDetail::every) {
            batch.forEach([this](const SplitEvent& event) { add([&] { return tokenOf(event); }); });
            return;
        }
        // Almost every word is passed over: only a print or exit, and what follows one, is
        // looked at more closely, and most batches hold neither.
        if (!machine_.waiting() && !batch.mayHoldStatementWord) return;
        const bool canReadAhead = batch.canReadAhead;
        if (const SplitEvent* leading = batch.leading()) {
            if (machine_.waiting() || isStatementWord(*leading, canReadAhead)) takeEffect(*leading);
        }
        // Between effects the walk leaps to the next word that may be a print or an exit.
        for (SplitBatch::Walk walk = batch.blockEvents(); !walk.done();) {
            if (!machine_.waiting()) {
                const std::uint64_t ahead = walk.bits & batch.statementCandidates;
                if (ahead == 0) break;
                walk.bits &= ~((ahead & (0 - ahead)) - 1);
            }
            const SplitEvent event = walk.next();
            if (machine_.waiting() || isStatementWord(event, canReadAhead)) takeEffect(event);
        }
    }
    void endText() {
        if (statementOpen_ && (detail_ == TokenDetail::every || machine_.waiting())) add([] { return TokenView{}; });
        deliverBatch();
    }
    // The end of a piece of a streamed text, whose bytes the tokens' literals view: they are
    // handed on now, while those bytes are still there.
    void endPiece() { deliverBatch(); }

private:
    static constexpr std::size_t batchSize = 1024;

    static TokenView tokenOf(const SplitEvent& event) {
        return event.endsStatement() ? TokenView{} : classifyWord(event.word());
    }

    // A print or exit, or what follows one: its operand, or the statement's end that cancels it.
    void takeEffect(const SplitEvent& event) {
        if (machine_.waiting()) {
            if (event.endsStatement()) {
                machine_.endStatement();
            } else {
                machine_.word(VALUE);
            }
            add([&] { return tokenOf(event); });
        } else {
            const keywords statement = event.size == 5 ? PRINT : EXIT;
            machine_.word(statement);
            add([statement] { return TokenView{statement, NONE, 0}; });
        }
    }

    // Adds the token `make` gives, made where it is kept: a token made first on the stack and
    // copied would be read back whole before the writes of its parts had landed, a stall at
    // every token.
    template <class Make>
    void add(const Make& make) {
        if (!wanted_) return;
        ::new (static_cast<void*>(batch() + count_)) TokenView(make());
        if (++count_ == batchSize) deliverBatch();
    }
    void deliverBatch() {
        if (count_ != 0 && wanted_) wanted_ = deliver_(std::span<const TokenView>(batch(), count_));
        count_ = 0;
    }

    const TokenBatchSink& deliver_;
    const TokenDetail detail_;
    // The batch's room, left unset: a token is made in it before it is read, and tokens made
    // there at the start would cost every run, however small, eight pages of zeros.
    static_assert(std::is_trivially_copyable_v<TokenView> && std::is_trivially_destructible_v<TokenView>);
    TokenView* batch() { return std::launder(reinterpret_cast<TokenView*>(batchRoom_)); }
    alignas(TokenView) std::byte batchRoom_[batchSize * sizeof(TokenView)];
    std::size_t count_ = 0;
    bool statementOpen_ = false;
    StatementMachine machine_;  // whether the last token was a print or exit that takes the next
    bool wanted_ = true;
};

}  // namespace vorn
