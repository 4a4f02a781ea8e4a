// Splits program text into statements and words in one forward pass, 64 bytes at a time: the
// bytes that matter are found by byte masks, and a word is copied nowhere unless a dropped
// line feed cut it in two. The rules it follows read plainly, a byte at a time, in
// splitter_plain.cpp, the reference the tests and fuzzers hold it to.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "parser/literal_state.h"
#include "parser/text_form.h"
#include "platform/byte_masks.h"

namespace vorn {

// One word, or one statement end, as the splitter hands it over.
struct SplitEvent {
    // The word's bytes: a view of the text, or of the splitter's own storage when a dropped
    // line feed cut it (that storage lives as long as the splitter). A statement end points
    // at its semicolon and has size 0, since no word is empty.
    const char* bytes = nullptr;
    std::size_t size = 0;

    bool endsStatement() const { return size == 0; }
    std::string_view word() const { return {bytes, size}; }
};

// The words and statement ends of one stretch of text, in order, made on demand by
// forEach: a block's events come straight from its masks, so a sink that writes them keeps
// its cursor in a local the whole time.
class SplitBatch {
public:
    static constexpr std::size_t readAhead = 16;

    // The events of the block at `base` of `text`: one at each bit of `starts`, a word of the
    // run of `wordBytes` there, a punctuation mark (a bit of `marks`) of one byte, or a
    // statement end of none; after `leading`, when it is a word.
    static SplitBatch ofBlock(const char* text, std::size_t base, std::uint64_t starts, std::uint64_t wordBytes,
                              std::uint64_t marks, SplitEvent leading) {
        return SplitBatch(text, base, starts, wordBytes, marks, leading);
    }

    // A single event that does not point into the text, such as a word cut by a line feed,
    // whose bytes the splitter gathered: [begin, end) is its place in the text.
    static SplitBatch ofOne(const char* text, SplitEvent event, std::size_t begin, std::size_t end) {
        SplitBatch batch;
        batch.text_ = text;
        batch.leading_ = event;
        batch.placed_ = true;
        batch.placedBegin_ = begin;
        batch.placedEnd_ = end;
        return batch;
    }

    // The events of the block, after the leading word, one at a time. A plain value: kept in
    // registers by a loop that holds it as a local, whatever the loop writes.
    struct Walk {
        const char* first;
        std::uint64_t bits;
        std::uint64_t wordBytes;
        std::uint64_t marks;

        bool done() const { return bits == 0; }
        SplitEvent next() {
            const int at = __builtin_ctzll(bits);
            bits &= bits - 1;
            // A block is never all word bytes here, so the complement shifted is never zero.
            const auto run = static_cast<std::size_t>(__builtin_ctzll(~(wordBytes >> at)));
            return SplitEvent{first + at, run | static_cast<std::size_t>(marks >> at & 1)};
        }
    };

    // The word carried in from the blocks before, or the one word of a batch of one.
    const SplitEvent* leading() const { return leading_.size != 0 ? &leading_ : nullptr; }
    Walk blockEvents() const { return Walk{text_ + base_, starts_, wordBytes_, marks_}; }

    template <class Each>
    void forEach(Each&& each) const {
        if (leading_.size != 0) each(leading_);
        for (Walk walk = blockEvents(); !walk.done();) each(walk.next());
    }

    bool empty() const { return starts_ == 0 && leading_.size == 0; }

    // Whether the last event is a word, which leaves its statement open.
    bool endsInWord() const {
        if (starts_ == 0) return leading_.size != 0;
        const int last = 63 - __builtin_clzll(starts_);
        return ((wordBytes_ | marks_) >> last & 1) != 0;
    }

    // Whether the batch is the one word a line feed cut, whose bytes lie elsewhere.
    bool isCutWord() const { return placed_; }

    // Where an event lies in the text: its first byte, and one past its last (for a
    // statement end, its semicolon).
    std::size_t beginOf(const SplitEvent& event) const {
        return placed_ ? placedBegin_ : static_cast<std::size_t>(event.bytes - text_);
    }
    std::size_t endOf(const SplitEvent& event) const {
        return placed_ ? placedEnd_ : beginOf(event) + (event.size == 0 ? 1 : event.size);
    }

    // Whether readAhead bytes may be read from the `bytes` of every event, statement ends
    // included: a copy can then move a short word in one step of fixed size.
    bool canReadAhead = false;
    // False when no word of the batch can be "print" or "exit": none of the block's is, and
    // the leading one does not begin with p or e.
    bool mayHoldStatementWord = true;
    // The events of the block (bits as in `starts`) that may be "print" or "exit": words of
    // five bytes that begin with pr, and of four that begin with ex. All of them where the
    // splitter does not tell.
    std::uint64_t statementCandidates = ~std::uint64_t{0};

private:
    SplitBatch() = default;
    // Each field set once: a batch made a block at a time, where a sink is not inlined, would
    // otherwise be cleared whole first and then written.
    SplitBatch(const char* text, std::size_t base, std::uint64_t starts, std::uint64_t wordBytes, std::uint64_t marks,
               SplitEvent leading)
        : text_(text), base_(base), starts_(starts), wordBytes_(wordBytes), marks_(marks), leading_(leading) {}

    const char* text_ = nullptr;
    std::size_t base_ = 0;
    std::uint64_t starts_ = 0;
    std::uint64_t wordBytes_ = 0;
    std::uint64_t marks_ = 0;
    SplitEvent leading_;
    bool placed_ = false;
    std::size_t placedBegin_ = 0;
    std::size_t placedEnd_ = 0;
};

// The position of the first byte the splitter reads in `text` given in `form`.
inline std::size_t firstSplitByte(std::string_view text, TextForm form) {
    if (form != TextForm::fileContents || !text.starts_with("#!")) return 0;
    const std::size_t lineEnd = text.find('\n');
    return lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
}

// Whether a sink is done with the bytes of a word that line feeds cut as soon as it has taken
// it (it declares `static constexpr bool releasesCutWords = true`); otherwise they live as long
// as the splitter, or until the piece's end.
template <class Sink>
constexpr bool releasesCutWords = requires { requires Sink::releasesCutWords; };

// The sink hears take(SplitBatch) with every word, punctuation words included, and every
// semicolon outside literals and unshielded, in order, a block at a time, and endText() once
// at the end; the sink alone decides whether a statement open at the end is recorded.
//
// The text comes whole (run), or as a stream in pieces (takePiece, then finish): a buffer that
// grows at its end and loses its front. Either way each byte is scanned once, and the events
// are the same, whichever MaskPath finds the bytes that matter: a run's is the best one.
template <class Sink, MaskPath Path = MaskPath::best>
class Splitter {
    static_assert(isBuilt(Path), "a path this build holds");

public:
    Splitter(std::string_view text, TextForm form, Sink& sink)
        : text_(text), form_(form), sink_(sink), pos_(firstSplitByte(text, form)) {}
    // Starts at `from`, just after a semicolon outside literals and unshielded, where the bytes
    // before decide nothing of what follows: the events' places are those in `text`.
    Splitter(std::string_view text, std::size_t from, Sink& sink) : text_(text), form_(TextForm::fileRest), sink_(sink), pos_(from) {}

    void run() { finish(text_); }

    // Scans the whole blocks of `text` from where the last call stopped, hands the sink the
    // words and statement ends they complete, then calls its endPiece(): the events' bytes are
    // valid only until then. Gives the offset of the first byte still needed: the next call's
    // text must start with the bytes of this one from there on, and may add any after them.
    std::size_t takePiece(std::string_view text) {
        text_ = text;
        scan(true);
        sink_.endPiece();
        // A word that line feeds cut is held gathered, so its bytes in the text need not be kept
        // too: a huge one is held once. Its place in the text is then lost, which no sink of a
        // stream asks for.
        const std::size_t keep = cut_.open ? cut_.at : wordStart_ != noWord ? wordStart_ : pos_;
        pos_ -= keep;
        if (wordStart_ != noWord) wordStart_ -= keep;
        if (cut_.open) {
            cut_.start = cut_.start > keep ? cut_.start - keep : 0;
            cut_.end = cut_.end > keep ? cut_.end - keep : 0;
            cut_.at -= keep;
            std::string open = std::move(joined_.back());
            joined_.clear();
            joined_.push_back(std::move(open));
        } else {
            joined_.clear();
        }
        return keep;
    }

    // Where the statements that `text` (as takePiece would be given it) completes past the last
    // whole block end: just after its last semicolon outside literals and unshielded, or 0 when
    // there is none, or a word that line feeds cut is still being gathered. Reads only the bytes
    // the last call did not scan.
    std::size_t completedStatementsEnd(std::string_view text) const {
        if (cut_.open || form_ == TextForm::joinedLines) return 0;
        LiteralState state{insideCarry_ != 0, shieldCarry_ != 0};
        std::size_t end = 0;
        for (std::size_t at = pos_; at < text.size(); ++at) {
            if (state.endsStatement(text[at])) end = at + 1;
        }
        return end;
    }

    // As takePiece, for a text that ends where completedStatementsEnd said: its last block is
    // scanned too, since no word is open at its end. Gives the offset of the first byte still
    // needed, which is the text's end.
    std::size_t takeCompleted(std::string_view text) {
        text_ = text;
        scan(false);
        sink_.endPiece();
        const std::size_t keep = pos_;
        pos_ = 0;
        joined_.clear();
        return keep;
    }

    // Scans the rest of `text` (what takePiece kept, and any bytes after it) and ends the text.
    void finish(std::string_view text) {
        text_ = text;
        scan(false);
        if (wordStart_ != noWord) sink_.take(SplitBatch::ofBlock(text_.data(), pos_, 0, 0, 0, wordEvent(wordStart_, text_.size())));
        sink_.endText();
    }

private:
    static constexpr std::size_t noWord = static_cast<std::size_t>(-1);

    void scan(bool wholeBlocksOnly) {
        wholeBlocksOnly_ = wholeBlocksOnly;
        if (cut_.open) pos_ = continueCutWord();
        if (cut_.open) return;
        if constexpr (Path == MaskPath::best) {
#if VORN_HAS_AVX2_PATH
            if (hasAvx2Path()) {
                pos_ = scanAllWithAvx2(pos_);
                return;
            }
#endif
            pos_ = scanAll<baselineMaskPath>(pos_);
#if VORN_HAS_AVX2_PATH
        } else if constexpr (Path == MaskPath::avx2) {
            pos_ = scanAllWithAvx2(pos_);
#endif
        } else {
            pos_ = scanAll<Path>(pos_);
        }
    }

    template <MaskPath Fixed>
    std::size_t scanAll(std::size_t pos) {
        // A piece ends at its last whole block: what follows may still grow.
        const std::size_t end = wholeBlocksOnly_ ? text_.size() - std::min(text_.size(), blockSize - 1) : text_.size();
        while (pos < end && !cut_.open) pos = scanBlock<Fixed>(pos);
        return pos;
    }

#if VORN_HAS_AVX2_PATH
    // The same loop built for processors with AVX2 and BMI, with the sinks' code inlined
    // into it, so that all of it uses those instructions.
    VORN_AVX2_TARGET __attribute__((flatten)) std::size_t scanAllWithAvx2(std::size_t pos) {
        return scanAll<MaskPath::avx2>(pos);
    }
#endif

    // What one block of text holds, as bit masks.
    struct Block {
        std::uint64_t wordBytes;   // bytes of words (line feeds that are dropped are none)
        std::uint64_t semicolons;  // statement ends
        std::uint64_t marks;       // punctuation words
        std::uint64_t cuts;        // dropped line feeds right after a word byte: that word may go on past them
        std::uint64_t statementWords;  // where the words "print" and "exit" may begin, if words begin there
    };

    // Splits the up to 64 bytes at `pos` and gives where the next block starts.
    template <MaskPath Fixed>
    std::size_t scanBlock(std::size_t pos) {
        const std::size_t available = text_.size() - pos;
        const bool continuing = wordStart_ != noWord;
        const Block block = classifyBlock<Fixed>(pos, available);
        // The masks are exact up to the first cut; from there the cut word is read byte by
        // byte, and the next block starts after it.
        const std::uint64_t beforeCut = block.cuts != 0 ? (block.cuts & (0 - block.cuts)) - 1 : ~std::uint64_t{0};

        // The word carried in ends here unless it fills the block or a cut runs through it. Which
        // blocks a word runs into follows the text at random: told without a branch.
        const int run = std::countr_one(block.wordBytes);
        if (continuing && (run == 64 || (block.cuts >> run & 1) != 0)) {
            return run == 64 ? pos + blockSize : readCutWord(wordStart_);
        }
        const std::size_t leadingStart = continuing ? wordStart_ : pos;
        const SplitEvent leading{text_.data() + leadingStart, continuing ? pos + static_cast<std::size_t>(run) - leadingStart : 0};
        bool mayHoldStatementWord = continuing && isStatementInitial(text_[leadingStart]);
        wordStart_ = noWord;
        if (block.wordBytes == ~std::uint64_t{0}) {
            // One word fills the block and goes on past it.
            wordStart_ = pos;
            return pos + blockSize;
        }

        // A punctuation mark is a word of one byte, a semicolon an event of none.
        const std::uint64_t wordStarts = block.wordBytes & ~(block.wordBytes << 1 | (continuing ? 1 : 0));
        std::uint64_t starts = (wordStarts | block.semicolons | block.marks) & beforeCut;

        // The last word may go on into the next block, or through a cut.
        std::size_t cutWord = noWord;
        const std::uint64_t lastWords = starts & wordStarts;
        if (block.cuts == 0) {
            // Without a cut, the word that holds the block's last byte goes on: no event here.
            // Told without a branch, which would follow the text's words at random.
            const int lastSeparator = 63 - __builtin_clzll(~block.wordBytes);
            const std::uint64_t goesOn = (std::uint64_t{1} << lastSeparator) << 1 & starts;
            starts &= ~goesOn;
            wordStart_ = goesOn != 0 ? pos + static_cast<std::size_t>(std::countr_zero(goesOn)) : noWord;
        } else if (lastWords != 0) {
            const int last = 63 - __builtin_clzll(lastWords);
            if ((starts >> last) == 1) {  // no event after it
                const int end = last + std::countr_one(block.wordBytes >> last);
                if (end == 64) {
                    wordStart_ = pos + static_cast<std::size_t>(last);
                    starts &= ~(std::uint64_t{1} << last);
                } else if ((block.cuts >> end & 1) != 0) {
                    cutWord = pos + static_cast<std::size_t>(last);
                    starts &= ~(std::uint64_t{1} << last);
                }
            }
        }
        const std::uint64_t candidates = starts & wordStarts & block.statementWords;
        mayHoldStatementWord |= candidates != 0;

        if (starts != 0 || leading.size != 0) {
            SplitBatch batch = SplitBatch::ofBlock(text_.data(), pos, starts, block.wordBytes, block.marks, leading);
            batch.canReadAhead = text_.size() - pos >= blockSize + SplitBatch::readAhead;
            batch.mayHoldStatementWord = mayHoldStatementWord;
            batch.statementCandidates = candidates;
            sink_.take(batch);
        }
        if (cutWord != noWord) return readCutWord(cutWord);
        return pos + std::min(available, blockSize);
    }

    static bool isStatementInitial(char byte) { return byte == 'p' || byte == 'e'; }

    SplitEvent wordEvent(std::size_t begin, std::size_t end) const {
        return SplitEvent{text_.data() + begin, end - begin};
    }

    template <MaskPath Fixed>
    Block classifyBlock(std::size_t pos, std::size_t available) {
        std::uint64_t valid = ~std::uint64_t{0};
        char tail[blockReach];
        const char* bytes = text_.data() + pos;
        if (available < blockReach) {
            // The vector masks read a byte past the block: near the text's end, a copy.
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, bytes, available);
            bytes = tail;
            if (available < blockSize) valid = (std::uint64_t{1} << available) - 1;
        }
        const ByteMasks masks = findBytesBy<Fixed>(bytes);
        const std::uint64_t escaped = shieldedBytes(masks.backslash & valid);
        const std::uint64_t inside = prefixXor(masks.quote & ~escaped & valid) ^ insideCarry_;
        insideCarry_ = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
        const std::uint64_t open = ~inside & ~escaped & valid;  // outside literals and unshielded

        Block block;
        block.semicolons = masks.semicolon & open;
        block.marks = masks.punctuation & open;
        const std::uint64_t separators = block.semicolons | block.marks | (masks.blank & open);
        const std::uint64_t dropped = (form_ != TextForm::joinedLines ? masks.lineFeed & valid : masks.lineFeed & open);
        block.wordBytes = valid & ~separators & ~dropped;
        const std::uint64_t afterWordByte = block.wordBytes << 1 | (wordStart_ != noWord ? 1 : 0);
        block.cuts = dropped & afterWordByte;
        // A word of five bytes that opens with pr, or of four that opens with ex: print and exit,
        // and the few other such words. Its bytes after the two are word bytes to its end, where
        // the next is none (a word a line feed cuts is read apart).
        const std::uint64_t w = block.wordBytes;
        const std::uint64_t fourBytes = w >> 2 & w >> 3 & ~(w >> 4);
        const std::uint64_t fiveBytes = w >> 2 & w >> 3 & w >> 4 & ~(w >> 5);
        block.statementWords = (masks.printOpenings & fiveBytes) | (masks.exitOpenings & fourBytes);
        return block;
    }

    // The bytes a backslash shields: each one after an odd run of backslashes, a shielded
    // backslash included. A run that reaches the block's end carries into the next block.
    std::uint64_t shieldedBytes(std::uint64_t backslashes) {
        const std::uint64_t carried = shieldCarry_;
        if (backslashes == 0) {
            shieldCarry_ = 0;
            return carried;
        }
        backslashes &= ~carried;
        const std::uint64_t afterBackslash = backslashes << 1 | carried;
        constexpr std::uint64_t evenBits = 0x5555555555555555;
        const std::uint64_t oddRunStarts = backslashes & ~evenBits & ~afterBackslash;
        std::uint64_t evenRunEnds = 0;
        shieldCarry_ = __builtin_add_overflow(oddRunStarts, backslashes, &evenRunEnds) ? 1 : 0;
        return (evenBits ^ (evenRunEnds << 1)) & afterBackslash;
    }

    // Bit i set when an odd number of the bits up to and including i are set.
    static std::uint64_t prefixXor(std::uint64_t bits) {
        bits ^= bits << 1;
        bits ^= bits << 2;
        bits ^= bits << 4;
        bits ^= bits << 8;
        bits ^= bits << 16;
        bits ^= bits << 32;
        return bits;
    }

    // The rare word that a dropped line feed runs through. It starts outside literals and
    // unshielded, as every word does; its bytes are gathered one by one, without the dropped
    // feeds, up to the separator that ends it. Gives the position after the word, where the
    // state is outside and unshielded again; in a piece, the end of the text when the word
    // may go on past it, which the next piece's scan then continues.
    std::size_t readCutWord(std::size_t start) {
        joined_.emplace_back();
        cut_ = GatheredWord{start, start, start, LiteralState{}, true};
        return continueCutWord();
    }

    std::size_t continueCutWord() {
        std::string& word = joined_.back();
        std::size_t i = cut_.at;
        for (; i < text_.size(); ++i) {
            const char byte = text_[i];
            const bool dropped =
                byte == '\n' && (form_ != TextForm::joinedLines || (!cut_.state.inString && !cut_.state.escaped));
            if (dropped) continue;
            if (cut_.state.take(byte) && isSeparator(byte)) break;
            word.push_back(byte);
            cut_.end = i + 1;
        }
        if (i == text_.size() && wholeBlocksOnly_) {
            cut_.at = i;
            return i;
        }
        cut_.open = false;
        sink_.take(SplitBatch::ofOne(text_.data(), SplitEvent{word.data(), word.size()}, cut_.start, cut_.end));
        // A sink done with a cut word's bytes once it has taken it lets them go: a text of
        // millions of such words would otherwise hold them all until its end.
        if constexpr (releasesCutWords<Sink>) joined_.pop_back();
        wordStart_ = noWord;
        shieldCarry_ = 0;
        insideCarry_ = 0;
        return i;
    }

    static bool isSeparator(char byte) {
        switch (byte) {
            case ' ': case ';': case ',': case '{': case '}': case '(': case ')': return true;
            default: return false;
        }
    }

    // A cut word being gathered: where it starts and ends, and how far and in which state
    // its bytes have been read.
    struct GatheredWord {
        std::size_t start = 0;
        std::size_t end = 0;
        std::size_t at = 0;
        LiteralState state;
        bool open = false;
    };

    std::string_view text_;
    TextForm form_;
    Sink& sink_;
    std::size_t pos_;                  // where the next block starts
    bool wholeBlocksOnly_ = false;     // scanning a piece, which more bytes may follow
    GatheredWord cut_;
    std::deque<std::string> joined_;
    std::size_t wordStart_ = noWord;   // the word still open at the end of the last block
    std::uint64_t shieldCarry_ = 0;    // 1 when the next block's first byte is shielded
    std::uint64_t insideCarry_ = 0;    // all ones when the next block starts inside a literal
};

template <MaskPath Path = MaskPath::best, class Sink>
void split(std::string_view text, TextForm form, Sink& sink) {
    Splitter<Sink, Path>(text, form, sink).run();
}

// The bytes of a program file from `from` on, a place just after a statement's semicolon.
template <MaskPath Path = MaskPath::best, class Sink>
void splitFrom(std::string_view text, std::size_t from, Sink& sink) {
    Splitter<Sink, Path>(text, from, sink).run();
}

}  // namespace vorn
