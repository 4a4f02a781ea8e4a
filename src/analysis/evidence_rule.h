// The rule that decides whether a fix is evident enough to make unasked: over the stretch its
// edits change, no code has more findings, no finding is more severe, the run writes no error
// line it did not, and it does what it did except in the statements the fix mends. Every check
// of a fix (alone, with the others of a pass, of a whole text) tallies both sides here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis.h"

namespace vorn {

// Why a fix is not evident, in the order the rule asks.
enum class Objection : std::uint8_t {
    newFinding,    // an error or warning where none of its code stood
    moreOfACode,   // more findings of a code, or of its traps (a word's joins fall into two words)
    moreSevere,    // a finding of a code that was there is an error now (a warning before)
    newErrorLine,  // the run writes more error lines
    runGoesOn,     // an exit that ended the run no longer does
    otherEffects,  // a statement the edits do not touch prints, fails or exits otherwise
};

std::string_view objectionName(Objection objection);

// An error or warning as the rule compares it.
struct Seen {
    Code code;
    Severity severity;
    ByteRange range;
    std::size_t weight = 1;  // for a word's joins and tabs, how many: a fix must not add one
};

// The errors and warnings of a stretch, by code.
struct FindingCounts {
    using PerCode = std::array<std::size_t, codeCount>;
    PerCode findings{};
    PerCode traps{};   // weighed: a word's joins and tabs, carriage returns, marks
    PerCode errors{};  // of them, the errors

    void add(const Seen& seen);
};

// Whether `after` has more of something per code than `before`: nullopt when not.
std::optional<Objection> grownFrom(const FindingCounts& before, const FindingCounts& after);

// Whether `now`, its range mapped back to the text before the edits, is a finding of `had`:
// of the same code, where they meet (ends included), of no more traps and no more severe.
// `had` is sorted by code, then by place. A finding of the whole text (carriage-return,
// byte-order-mark) meets one of its code anywhere, whatever its severity.
std::optional<Objection> objectionTo(const std::vector<Seen>& had, const Seen& now);

// The same against one code's places, in order, each of which may be the one it meets.
template <class Places>
std::optional<Objection> objectionAmong(const Places& places, const Seen& now) {
    auto meeting = places.begin();
    std::size_t count = places.size();
    while (count > 0) {  // the first place that ends at or after the start of `now`
        const std::size_t half = count / 2;
        auto middle = meeting + static_cast<std::ptrdiff_t>(half);
        if (middle->range.end < now.range.begin) {
            meeting = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (meeting == places.end() || meeting->range.begin > now.range.end || meeting->weight < now.weight) return Objection::newFinding;
    if (meeting->severity > now.severity) return Objection::moreSevere;
    return std::nullopt;
}

bool isOfTheWholeText(Code code);

// What the run does over a stretch: the effects of the statements outside the ones the fixes
// touch, in order as a digest, with the digest as it stood before each stretch of touched
// statements, the error lines and whether an exit ended the run. Fed the effects of analyses of
// the stretch (whole or in parts), in order, with their operands' places in the text before the
// edits.
class RunTally {
public:
    // `touched` is the stretch of the text, before the edits, of the statements they touch.
    explicit RunTally(ByteRange touched) : touched_{touched} {}
    // The same for several fixes checked together: the stretches of the statements each
    // touches, in order and apart.
    explicit RunTally(std::vector<ByteRange> touched) : touched_(std::move(touched)) {}

    void take(const Effect& effect, std::size_t place, std::string_view line);

    // Every effect of an analysis, `toText` mapping a place in its text to the text's.
    template <class ToText>
    void takeAll(const Analysis& analysis, const ToText& toText) {
        for (const Effect& effect : analysis.effects) {
            const std::size_t place = toText(analysis.words[effect.word].range.begin);
            take(effect, place, effect.kind == Effect::exit ? std::string_view() : std::string_view(analysis.lineOf(effect)));
        }
    }

    friend std::optional<Objection> objectionTo(const RunTally& without, const RunTally& with);

private:
    struct Trace {
        std::uint64_t digest = 0xcbf29ce484222325u;
        std::size_t count = 0;
        void add(const Effect& effect, std::string_view line);
        bool operator==(const Trace&) const = default;
    };
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // The trace of the effects outside the touched statements before touched stretch `index`.
    Trace outsideBefore(std::size_t index) const { return index < snapshots_.size() ? snapshots_[index] : outside_; }

    std::vector<ByteRange> touched_;
    Trace outside_;
    std::vector<Trace> snapshots_;  // outside_ as it stood when each touched stretch began
    std::size_t errors_ = 0;
    bool ended_ = false;
    std::size_t endedIn_ = none;  // the touched stretch whose exit ended the run, if one did
};

// Whether the run with the edits does otherwise than without them, as the rule allows not.
std::optional<Objection> objectionTo(const RunTally& without, const RunTally& with);

// The stretch of the text of the statements that edits from a stretch's start `from` (where
// nothing waits for an operand) to `end` touch: to the first semicolon the run reads at or
// after `end`, or the text's end (a check passes the text up to its stretch's end, so that it
// reads no further than it analyses). Read from the text, as the run reads it, so that an
// analysis whole or in parts gives the same.
ByteRange touchedStatements(std::string_view text, std::size_t from, std::size_t end);

// A whole text as the rule compares it with another made from it by fixes whose places are
// not held (a fix of the whole text and the passes after it): its counts of findings, its error
// lines and the run's end.
struct TextTally {
    FindingCounts findings;
    RunTally run{ByteRange{0, static_cast<std::size_t>(-1)}};
};
TextTally tallyOf(const Analysis& analysis);
std::optional<Objection> objectionTo(const TextTally& before, const TextTally& after);

// The errors and warnings of an analysis as the rule compares them: a word's tabs and joins
// are placed at the whole word.
Seen seenOf(const Analysis& analysis, const Finding& finding);
FindingCounts findingCountsOf(const Analysis& analysis);

}  // namespace vorn
