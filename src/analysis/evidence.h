// Whether a fix is evident: the stretch of the text it changes analysed again, with and without
// it, and the two held to the evidence rule (evidence_rule.h). Shared by the making of fixes
// and the fixing of whole texts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/evidence_rule.h"

namespace vorn {

// Why making `edits` (in order, none overlapping another) is not evident by the evidence rule,
// and the place, in the analysed text, of the error or warning they bring (a new one, or one
// more severe), or else of the edits; nullopt when they are evident. Findings are matched by
// code and by where they fall once mapped back through the edits; a finding of the text as a
// whole (carriage-return, byte-order-mark) by its code alone. The run's effects are matched
// outside the statements the edits touch.
//
// Only the stretch the edits can change is analysed again: from the last resume point before
// them to the first statement's end past them where the text with them reads on as the one
// without them. So a fix costs about its statement, not the text.
//
// A stretch that reads on otherwise for more than `inParts.longerThan` bytes is read to the
// text's end in parts, with and without the edits, holding the places of the errors and
// warnings before them: the answer is the same (the tests hold it so).
struct StretchesInParts {
    std::size_t longerThan = 1024 * 1024;
    std::size_t wordsPerPart = 1 << 12;  // smaller than a report's: two analyses in parts are then held at once
};
struct Refusal {
    Objection why;
    ByteRange place;
};
std::optional<Refusal> refusalOf(const Analysis& analysis, const std::vector<Edit>& edits, StretchesInParts inParts = {});
// The same for the fixes of a pass made together, the edits of each spanning one of `spans` (in
// order of their starts): the run must do what it did outside the statements each fix touches,
// and read the literals after each stretch of them as it did.
std::optional<Refusal> refusalOfFixes(const Analysis& analysis, const std::vector<Edit>& edits, const std::vector<ByteRange>& spans);
// Its place alone.
std::optional<ByteRange> newFindingOf(const Analysis& analysis, const std::vector<Edit>& edits, StretchesInParts inParts = {});

// The places of single bytes taken out of a text, a bit for each byte of it (an eighth of a byte
// a byte, however close the places stand), with the count before each block of bits, so that a
// place after them maps back in a halving and one block's scan.
class DeletedPlaces {
public:
    explicit DeletedPlaces(std::size_t textSize) : bits_(textSize / 64 + 1) {}

    // Places are added in order.
    void add(std::size_t at) {
        const std::size_t word = at / 64;
        while (countBefore_.size() <= word / blockWords) countBefore_.push_back(count_);
        bits_[word] |= std::uint64_t{1} << (at % 64);
        if (count_++ == 0) first_ = at;
        last_ = at;
    }

    bool empty() const { return count_ == 0; }
    std::size_t first() const { return first_; }
    std::size_t last() const { return last_; }

    // Calls `each` with every place, in order.
    template <class Each>
    void forEach(const Each& each) const {
        for (std::size_t word = first_ / 64; count_ != 0 && word <= last_ / 64; ++word) {
            for (std::uint64_t bits = bits_[word]; bits != 0; bits &= bits - 1) {
                each(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            }
        }
    }

    // The place in the text before the deletions of `offset` in the text after them, both counted
    // from `shift` (no place lies before it).
    std::size_t back(std::size_t offset, std::size_t shift) const;

private:
    static constexpr std::size_t blockWords = 16;
    std::vector<std::uint64_t> bits_;
    std::vector<std::size_t> countBefore_;  // the places before each block, up to the last place's
    std::size_t count_ = 0;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// The same for single bytes taken out at the places `deleted`: as newFindingOf for the edits
// that take each out, put nothing in.
std::optional<ByteRange> newFindingOfDeletions(const Analysis& analysis, const DeletedPlaces& deleted);

inline bool bringsNewFinding(const Analysis& analysis, const std::vector<Edit>& edits) {
    return newFindingOf(analysis, edits).has_value();
}

// The end of a stretch of `text` from `from`, read as the middle of a program, of at least
// `least` bytes: just after a semicolon outside literals and unshielded, or the text's end.
std::size_t stretchEndFrom(std::string_view text, std::size_t from, std::size_t least);

// The index of the first word of `words` that ends at or after `offset`.
std::size_t firstWordEndingFrom(const std::vector<AnalysedWord>& words, std::size_t offset);

}  // namespace vorn
