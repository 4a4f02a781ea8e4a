// Fixes applied: edits made to a text, the evident ones chosen and checked, alone and together,
// and the one function that gives a text with every evident fix made.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/evidence.h"
#include "analysis/evidence_rule.h"
#include "analysis/line_ends.h"
#include "analysis/stretch.h"
#include "analysis/traps.h"
#include "parser/literal_state.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

// Maps offsets in an edited text back to the text before the edits: a place inside what an
// edit put in is where the edit began.
class EditMap {
public:
    // The edits are placed in the text; the places mapped are in a stretch whose offset 0 is
    // the text's `shift`.
    EditMap(const std::vector<Edit>& edits, std::size_t shift) : edits_(edits), shift_(shift) {
        std::ptrdiff_t grown = 0;
        newBegins_.reserve(edits.size());
        for (const Edit& edit : edits) {
            newBegins_.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edit.range.begin - shift) + grown));
            grown += growthOf(edit);
        }
    }

    std::size_t back(std::size_t offset) const {
        const auto after = std::upper_bound(newBegins_.begin(), newBegins_.end(), offset);
        if (after == newBegins_.begin()) return offset;
        const auto i = static_cast<std::size_t>(after - newBegins_.begin()) - 1;
        const Edit& edit = edits_[i];
        if (offset < newBegins_[i] + edit.replacement.size()) return edit.range.begin - shift_;
        // What the edits up to this one grew the stretch by: where it begins now, less where it
        // began, and its own growth.
        const std::ptrdiff_t grown = static_cast<std::ptrdiff_t>(newBegins_[i]) - static_cast<std::ptrdiff_t>(edit.range.begin - shift_) + growthOf(edit);
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) - grown);
    }

private:
    static std::ptrdiff_t growthOf(const Edit& edit) {
        return static_cast<std::ptrdiff_t>(edit.replacement.size()) - static_cast<std::ptrdiff_t>(edit.range.end - edit.range.begin);
    }

    const std::vector<Edit>& edits_;
    std::size_t shift_;
    std::vector<std::size_t> newBegins_;  // of each edit's replacement in the edited stretch
};

// The same for single bytes taken out, known by their places alone: each put nothing in, and the
// one taken out k-th began at its place less k in the edited stretch.
class DeletionMap {
public:
    DeletionMap(const DeletedPlaces& deleted, std::size_t shift) : deleted_(deleted), shift_(shift) {}

    std::size_t back(std::size_t offset) const { return deleted_.back(offset, shift_); }

private:
    const DeletedPlaces& deleted_;
    std::size_t shift_;
};

// Edits as the check of a fix reads them: a list of edits ...
class ListedEdits {
public:
    using Map = EditMap;
    explicit ListedEdits(const std::vector<Edit>& edits) : edits_(edits) {}

    bool empty() const { return edits_.empty(); }
    std::size_t firstBegin() const { return edits_.front().range.begin; }
    std::size_t lastEnd() const { return edits_.back().range.end; }
    EditMap map(std::size_t shift) const { return EditMap(edits_, shift); }
    const std::vector<Edit>& list() const { return edits_; }
    // `stretch` with the edits made, whose places are in the text, where the stretch starts at
    // `shift`.
    std::string applyAt(std::string_view stretch, std::size_t shift) const {
        std::string result;
        result.reserve(stretch.size());
        appendAt(result, stretch, shift);
        return result;
    }
    void appendAt(std::string& out, std::string_view stretch, std::size_t shift) const {
        std::size_t at = 0;
        for (const Edit& edit : edits_) {
            out.append(stretch.substr(at, edit.range.begin - shift - at)).append(edit.replacement);
            at = edit.range.end - shift;
        }
        out.append(stretch.substr(at));
    }

private:
    const std::vector<Edit>& edits_;
};

// ... or single bytes taken out, by their places in a text under 4 GiB: the carriage returns
// of CRLF line ends, a file's every line, held in four bytes each rather than as edits.
class DeletedBytes {
public:
    using Map = DeletionMap;
    explicit DeletedBytes(const DeletedPlaces& deleted) : deleted_(deleted) {}

    bool empty() const { return deleted_.empty(); }
    std::size_t firstBegin() const { return deleted_.first(); }
    std::size_t lastEnd() const { return deleted_.last() + 1; }
    DeletionMap map(std::size_t shift) const { return DeletionMap(deleted_, shift); }
    std::string applyAt(std::string_view stretch, std::size_t shift) const {
        std::string result;
        result.reserve(stretch.size());
        std::size_t at = 0;
        deleted_.forEach([&](std::size_t deleted) {
            result.append(stretch.substr(at, deleted - shift - at));
            at = deleted + 1 - shift;
        });
        result.append(stretch.substr(at));
        return result;
    }

private:
    const DeletedPlaces& deleted_;
};

// Where a place in a stretch's analysis, whose lead is `lead` bytes and whose first byte after
// it is the text's `from`, lies in the text; `back` maps it to the stretch before the edits.
template <class Map>
std::size_t placeInText(const Map& back, std::size_t offset, std::size_t from, std::size_t lead) {
    return std::max(back(offset), lead) - lead + from;
}

// What the rule holds against a stretch's text after the edits, by the evidence rule: the
// analysis of the text before them taken first, whole or in parts, then the one after them.
constexpr std::size_t noLimit = static_cast<std::size_t>(-1);

// The places of one code's findings, in order, of which the first ones can be let go: a list
// that keeps its memory at the places still held (a deque would take memory even when empty,
// and a check makes one for every code).
class HeldPlaces {
public:
    using const_iterator = std::vector<Seen>::const_iterator;
    void push_back(const Seen& seen) { places_.push_back(seen); }
    bool empty() const { return first_ == places_.size(); }
    const Seen& front() const { return places_[first_]; }
    void pop_front() {
        if (++first_ * 2 > places_.size() && first_ >= 64) {
            places_.erase(places_.begin(), places_.begin() + static_cast<std::ptrdiff_t>(first_));
            first_ = 0;
        }
    }
    const_iterator begin() const { return places_.begin() + static_cast<std::ptrdiff_t>(first_); }
    const_iterator end() const { return places_.end(); }
    std::size_t size() const { return places_.size() - first_; }

private:
    std::vector<Seen> places_;
    std::size_t first_ = 0;
};

template <class Edits>
class FindingComparison {
public:
    // The edits are placed in the text; the stretch starts at its `from` after a lead of `lead`
    // bytes; `touched` is the stretch of the statements they touch.
    FindingComparison(const Edits& edits, std::size_t from, std::size_t lead, const std::vector<ByteRange>& touched)
        : map_(edits.map(from - lead)), from_(from), lead_(lead), runWithout_(touched), runWith_(touched) {}

    // The findings and effects of `analysis` that start before `upTo`, a place in it. With
    // `returnsApart`, its finding of carriage returns is left out: the caller gives its own.
    void takeWithout(const Analysis& analysis, std::size_t upTo = noLimit, bool returnsApart = false) {
        for (const Finding& finding : analysis.findings) {
            if (finding.range.begin >= upTo || (returnsApart && finding.recipe == Finding::Recipe::carriageReturns)) continue;
            takeWithout(analysis, finding);
        }
        for (const Effect& effect : analysis.effects) {
            const std::size_t at = analysis.words[effect.word].range.begin;
            if (at >= upTo) break;
            runWithout_.take(effect, placeInText([](std::size_t o) { return o; }, at, from_, lead_),
                             effect.kind == Effect::exit ? std::string_view() : std::string_view(analysis.lineOf(effect)));
        }
    }
    // Taken in order of their places, which keeps each code's in order: the places of one code
    // are those of different words, so they do not overlap, and ordered by their starts they are
    // ordered by their ends too.
    void takeWithout(const Analysis& analysis, const Finding& finding) {
        if (finding.severity == Severity::hint) return;
        const Seen seen = seenOf(analysis, finding);
        hadCounts_.add(seen);
        had_[static_cast<std::size_t>(seen.code)].push_back(seen);
    }
    // Lets go of the places before the edits that end before `place`: no finding after them, at
    // `place` or later, can meet those.
    void releaseBefore(std::size_t place) {
        for (HeldPlaces& places : had_) {
            while (!places.empty() && places.front().range.end < place) places.pop_front();
        }
    }

    // The same after the edits, in order. With `returns`, the analyses' own findings of carriage
    // returns are left out, and it is taken in their place, in order.
    void takeWith(const Analysis& analysis, std::size_t upTo = noLimit, const Finding* returns = nullptr) {
        for (const Finding& finding : analysis.findings) {
            if (finding.range.begin >= upTo || (returns != nullptr && finding.recipe == Finding::Recipe::carriageReturns)) continue;
            if (returns != nullptr && !returnsTaken_ && textFindingGoesBefore(*returns, finding)) {
                returnsTaken_ = true;
                takeWith(analysis, *returns);
            }
            takeWith(analysis, finding);
        }
        runWith_.takeAll(analysis, [this](std::size_t at) {
            return placeInText([this](std::size_t o) { return map_.back(o); }, at, from_, lead_);
        });
    }
    // The finding of carriage returns given to takeWith, if none of the findings came after it.
    void endWith(const Analysis& analysis, const Finding* returns) {
        if (returns != nullptr && !returnsTaken_) takeWith(analysis, *returns);
        returnsTaken_ = true;
    }
    void takeWith(const Analysis& analysis, const Finding& finding) {
        if (found_ || finding.severity == Severity::hint) return;
        Seen seen = seenOf(analysis, finding);
        seen.range = {map_.back(seen.range.begin), map_.back(seen.range.end)};
        hasCounts_.add(seen);
        if (const std::optional<Objection> why = objectionToHad(seen)) {
            found_ = Refusal{*why, {std::max(seen.range.begin, lead_) - lead_ + from_, std::max(seen.range.end, lead_) - lead_ + from_}};
        }
    }

    // The first finding that was not there or is more severe; or, where there are more of a
    // code in all, as when one word's joins fall into two, or the run does otherwise, the
    // edits' stretch.
    std::optional<Refusal> result(const Edits& edits) const {
        if (found_) return found_;
        const ByteRange stretch{edits.firstBegin(), edits.lastEnd()};
        if (const std::optional<Objection> grown = grownFrom(hadCounts_, hasCounts_)) return Refusal{*grown, stretch};
        if (const std::optional<Objection> run = objectionTo(runWithout_, runWith_)) return Refusal{*run, stretch};
        return std::nullopt;
    }

private:
    typename Edits::Map map_;
    std::size_t from_;
    std::size_t lead_;
    // A finding of the text as a whole meets one of its code anywhere; any other, one of its
    // code where they meet.
    std::optional<Objection> objectionToHad(const Seen& seen) const {
        const auto code = static_cast<std::size_t>(seen.code);
        if (isOfTheWholeText(seen.code)) return hadCounts_.findings[code] == 0 ? std::optional(Objection::newFinding) : std::nullopt;
        return objectionAmong(had_[code], seen);
    }

    std::array<HeldPlaces, codeCount> had_;  // by code, in order of their places
    FindingCounts hadCounts_;
    FindingCounts hasCounts_;
    RunTally runWithout_;
    RunTally runWith_;
    std::optional<Refusal> found_;
    bool returnsTaken_ = false;
};

// Where a stretch analysed again for edits from `offset` on starts: at the first word that ends
// at or after it, or at the print or exit before that word, which may take it; at `offset`
// itself past the words.
std::size_t stretchStartFor(const std::vector<AnalysedWord>& words, std::size_t offset) {
    std::size_t first = firstWordEndingFrom(words, offset);
    if (first > 0 && words[first - 1].role == WordRole::statement) --first;
    return first < words.size() ? std::min(offset, words[first].range.begin) : offset;
}

}  // namespace

std::size_t firstWordEndingFrom(const std::vector<AnalysedWord>& words, std::size_t offset) {
    const auto word = std::lower_bound(words.begin(), words.end(), offset, [](const AnalysedWord& w, std::size_t at) { return w.range.end < at; });
    return static_cast<std::size_t>(word - words.begin());
}

namespace {

// The stretches of the statements that fixes checked together touch, each fix's edits spanning
// one of `spans` (in order of their starts), read in `upTo`: in order, those that overlap made
// one. Without spans, the edits, from `firstEdit` to `editsEnd`, are one fix's. A fix's
// statements start at the first word it touches, or at the print or exit before it, as `words`
// tell them, the words of a window of the text that starts at its `base`.
std::vector<ByteRange> touchedByFixes(const std::vector<AnalysedWord>& words, std::size_t base, std::string_view upTo,
                                      std::size_t firstEdit, std::size_t editsEnd, const std::vector<ByteRange>* spans) {
    const std::size_t firstByte = firstSplitByte(upTo, TextForm::fileContents);
    const auto startFor = [&](std::size_t offset) { return stretchStartFor(words, offset - base) + base; };
    std::size_t from = startFor(firstEdit);
    if (from <= firstByte) from = 0;
    if (spans == nullptr || spans->size() < 2) return {touchedStatements(upTo, from, editsEnd)};
    std::vector<ByteRange> touched;
    for (const ByteRange& span : *spans) {
        std::size_t start = std::max(from, startFor(span.begin));
        if (start <= firstByte) start = from;
        const ByteRange statements = touchedStatements(upTo, start, span.end);
        if (!touched.empty() && statements.begin < touched.back().end) {
            touched.back().end = std::max(touched.back().end, statements.end);
        } else {
            touched.push_back(statements);
        }
    }
    return touched;
}

// Where fixes made together leave a literal open, or a byte shielded, after statements one of
// them touches that the text read as closed: the end of the first such stretch of `touched`.
// Then the statements after it would be read otherwise than each fix alone lets them be.
// `after` is the stretch from `from` (after a lead of `lead` bytes) with the edits made.
std::optional<ByteRange> literalsLeftOpen(const std::vector<Edit>& edits, std::string_view text, std::string_view after,
                                          std::size_t from, std::size_t lead, const std::vector<ByteRange>& touched) {
    auto edit = edits.begin();
    std::ptrdiff_t grown = 0;
    LiteralState state;
    std::size_t read = 0;  // in `after`
    for (const ByteRange& range : touched) {
        const std::size_t end = range.end;
        if (end == 0 || end > text.size() || text[end - 1] != ';') continue;
        for (; edit != edits.end() && edit->range.begin < end; ++edit) {
            grown += static_cast<std::ptrdiff_t>(edit->replacement.size()) - static_cast<std::ptrdiff_t>(edit->range.end - edit->range.begin);
        }
        const auto semicolon = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(end - 1 - (from - lead)) + grown);
        if (semicolon >= after.size()) break;
        bool outside = false;
        for (; read <= semicolon; ++read) {
            if (after[read] != '\n') outside = state.take(after[read]);
        }
        if (after[semicolon] != ';' || !outside) return ByteRange{end - 1, end};
    }
    return std::nullopt;
}

template <class Edits>
std::optional<Refusal> openLiteralsOf(const Edits& edits, std::string_view text, std::string_view after,
                                      std::size_t from, std::size_t lead, const std::vector<ByteRange>& touched) {
    if constexpr (std::is_same_v<Edits, ListedEdits>) {
        if (touched.size() < 2) return std::nullopt;
        if (const std::optional<ByteRange> open = literalsLeftOpen(edits.list(), text, after, from, lead, touched)) {
            return Refusal{Objection::otherEffects, *open};
        }
    }
    return std::nullopt;
}

// The analyses of a check, kept from one check to the next: a file has as many fixes as traps,
// and most checks read a statement or two.
struct CheckMemory {
    Analysis without;
    Analysis with;
};
CheckMemory& checkMemory() {
#if defined(__wasi__)
    static CheckMemory memory;  // one thread there, and no destructors run for thread-local memory
#else
    thread_local CheckMemory memory;
#endif
    return memory;
}

// Where the check of edits from `offset` on starts: the last resume point at or before it, where
// what follows reads as if the text began there, or the text's start.
StretchStart checkStartFor(const Analysis& analysis, std::size_t offset) {
    const std::vector<std::size_t>& points = analysis.resumePoints;
    const auto after = std::upper_bound(points.begin(), points.end(), offset);
    StretchStart start;
    start.from = after == points.begin() ? 0 : *(after - 1);
    start.ended = analysis.reachableEnd <= start.from;
    return start;
}

// The first byte the run reads of a window of the text: past a "#!" line at the text's start,
// else just after its lead.
std::size_t firstReadIn(std::string_view window, std::size_t lead) {
    return lead == 0 ? firstSplitByte(window, TextForm::fileContents) : lead;
}

// The finding of the carriage returns that the run reads in a stretch's analysis up to `upTo`,
// put among its findings: the analysis of a stretch leaves out what the text decides as a whole.
void addReturnsRead(Analysis& stretch, std::string_view window, std::size_t readFrom, std::size_t upTo, bool ended) {
    if (ended) return;  // the run ended before the stretch: it reads none of it
    const std::size_t to = std::min({upTo, stretch.reachableEnd, window.size()});
    if (const std::optional<Finding> returns = carriageReturnsFinding(window, readFrom, to)) {
        std::vector<Finding>& findings = stretch.findings;
        findings.insert(findings.begin() + static_cast<std::ptrdiff_t>(placeOfTextFinding(findings, *returns)), *returns);
    }
}

// An analysis of a text taken in chunks of about `chunkBytes`, each from where the one before it
// stopped: a resume point, from which what follows reads as if the text began there.
class ChunkedAnalysis {
public:
    ChunkedAnalysis(std::string_view text, StretchStart start) : text_(text), next_(start) {}

    bool done() const { return done_; }
    // Where the chunks taken so far end.
    std::size_t coveredEnd() const { return done_ ? text_.size() : next_.from; }
    const Analysis& next() {
        StretchPlan plan;
        plan.start = next_;
        plan.stopFrom = next_.from + chunkBytes;
        plan.sameStateAt = [](std::size_t, const Analysis&, bool) { return true; };
        chunk_.resumeSpacing = text_.size() + 1;  // none kept
        chunk_.resumeFor = Analysis::ResumeFor::checks;
        const std::size_t stop = analyseStretch(text_, plan, chunk_);
        done_ = stop >= text_.size();
        next_ = {stop, next_.ended || chunk_.reachableEnd <= stop, stop};
        return chunk_;
    }

private:
    static constexpr std::size_t chunkBytes = 64 * 1024;
    std::string_view text_;
    StretchStart next_;
    Analysis chunk_;
    bool done_ = false;
};

// The same check, read to the text's end in parts. It compares what the stretch that stops
// compares: past the first statement's end after the edits where the run with them has ended,
// nothing of either text; the carriage returns up to there.
template <class Edits>
std::optional<Refusal> refusalReadToTheEnd(std::string_view text, const Edits& edits, StretchStart start,
                                           const std::vector<ByteRange>& touched, StretchesInParts inParts) {
    const std::size_t from = start.from;
    const std::size_t lead = from == 0 ? 0 : 1;
    const std::string_view before = text.substr(from - lead);
    const std::string after = edits.applyAt(before, from - lead);
    if (const std::optional<Refusal> open = openLiteralsOf(edits, text, after, from, lead, touched)) return open;
    if (start.ended) return std::nullopt;  // past the run's end: neither text is read, nor found in
    const typename Edits::Map back = edits.map(from - lead);
    const std::size_t readBefore = firstReadIn(before, lead);
    const std::size_t readAfter = firstReadIn(after, lead);
    const std::size_t editsEnd = edits.lastEnd() - (from - lead) + after.size() - before.size();
    const std::size_t runEnd = runEndIn(after);
    std::size_t stop = after.size();
    if (runEnd <= after.size()) {
        const std::size_t past = std::max(editsEnd, runEnd);
        stop = stretchEndFrom(after, readAfter, past > readAfter ? past - readAfter : 0);
    }
    const std::size_t oldStop = back.back(stop);
    const std::optional<Finding> returnsBefore = carriageReturnsFinding(before, readBefore, std::min(oldStop, runEndIn(before)));
    const std::optional<Finding> returnsAfter = carriageReturnsFinding(after, readAfter, std::min(stop, runEnd));
    const Finding* returns = returnsAfter ? &*returnsAfter : nullptr;

    // The text before the edits is analysed in chunks, each from where the one before it
    // stopped, as the parts after them need its places: a few chunks' places are held, not all.
    FindingComparison<Edits> comparison(edits, from, lead, touched);
    if (returnsBefore) comparison.takeWithout(Analysis(), *returnsBefore);
    ChunkedAnalysis chunks(before, {lead, start.ended, lead});
    const auto readBeforeTo = [&](std::size_t place) {
        while (!chunks.done() && chunks.coveredEnd() <= place) comparison.takeWithout(chunks.next(), oldStop, true);
    };
    analyseInParts(after, [&](const Analysis& part) {
        std::optional<std::size_t> firstBegin;
        std::size_t lastEnd = 0;
        for (const Finding& finding : part.findings) {
            if (finding.severity == Severity::hint || finding.range.begin >= stop) continue;
            const ByteRange place = seenOf(part, finding).range;
            if (!firstBegin) firstBegin = back.back(place.begin);
            lastEnd = std::max(lastEnd, back.back(place.end));
        }
        readBeforeTo(lastEnd);
        if (firstBegin) comparison.releaseBefore(*firstBegin);
        comparison.takeWith(part, stop, returns);
    }, inParts.wordsPerPart);
    readBeforeTo(static_cast<std::size_t>(-1));  // for the counts and the run
    comparison.endWith(Analysis(), returns);  // a finding of carriage returns is weighed by its count alone
    return comparison.result(edits);
}

// Why making `edits` is not evident. Both texts are analysed from the last resume point before
// the edits, in a window of the text that grows fourfold while it is too short: the one after
// the edits stops at the first statement's end past them where it stands as the one before them
// stands at the same place, mapped back through the edits. From there on every byte reads
// alike, so the stretch up to there holds everything the edits change. A stretch longer than
// `inParts.longerThan` bytes is read to the text's end, in parts.
template <class Edits>
std::optional<Refusal> refusalIn(const Analysis& analysis, const Edits& edits, StretchesInParts inParts,
                                 const std::vector<ByteRange>* spans = nullptr) {
    if (edits.empty()) return std::nullopt;
    const std::string_view text = analysis.text;
    const StretchStart start = checkStartFor(analysis, edits.firstBegin());
    const std::size_t from = start.from;
    // A resume point stands just after a semicolon, which leads the window: read from there,
    // the stretch starts as the middle of a program.
    const std::size_t lead = from == 0 ? 0 : 1;
    const std::size_t readFrom = from == 0 ? firstSplitByte(text, TextForm::fileContents) : from;
    const std::size_t editsReach = edits.lastEnd() > readFrom ? edits.lastEnd() - readFrom : 0;
    CheckMemory& memory = checkMemory();
    Analysis& without = memory.without;
    Analysis& with = memory.with;
    for (std::size_t beyond = 16;; beyond *= 4) {
        const std::size_t end = stretchEndFrom(text, readFrom, editsReach + beyond);
        const bool goesOn = end < text.size();
        // A long stretch is read in parts; the window read here is then the statements up to the
        // first edit's.
        const bool readInParts = end - from > inParts.longerThan;
        const std::size_t windowEnd =
            readInParts ? stretchEndFrom(text, readFrom, (edits.firstBegin() > readFrom ? edits.firstBegin() - readFrom : 0) + 1) : end;
        const std::string_view before = text.substr(from - lead, windowEnd - from + lead);
        StretchPlan plan;
        plan.start = {lead, start.ended, lead};
        plan.stopFrom = static_cast<std::size_t>(-1);
        plan.textGoesOn = windowEnd < text.size();
        plan.sameStateAt = [](std::size_t, const Analysis&, bool) { return false; };
        without.resumeSpacing = 0;  // every place it could resume at
        without.resumeFor = with.resumeFor = Analysis::ResumeFor::checks;
        analyseStretch(before, plan, without);
        // What the run does outside the statements the edits touch must stay. They start at the
        // word of an edit or the print or exit before it, told by the words read here, which
        // hold the first edit's wherever the analysis given ends; for the fixes of a pass, by
        // the pass's analysis, which holds them all.
        const bool ofAPass = spans != nullptr && spans->size() > 1;
        const std::vector<ByteRange> touched =
            touchedByFixes(ofAPass ? analysis.words : without.words, ofAPass ? 0 : from - lead,
                           text.substr(0, end), edits.firstBegin(), edits.lastEnd(), spans);
        if (readInParts) return refusalReadToTheEnd(text, edits, start, touched, inParts);
        const std::string after = edits.applyAt(before, from - lead);
        if (const std::optional<Refusal> open = openLiteralsOf(edits, text, after, from, lead, touched)) return open;

        // Back from the window after the edits to the one before them.
        const typename Edits::Map back = edits.map(from - lead);
        std::optional<std::size_t> stoppedAt;
        plan.stopFrom = edits.lastEnd() - (from - lead) + after.size() - before.size();
        plan.sameStateAt = [&](std::size_t place, const Analysis&, bool ended) {
            // Past the end of the run with the edits nothing more is read of that text: where
            // and how each run ended, and what the one without them did up to here, is compared
            // with the rest of what the run does. Else the two must stand alike.
            if (!ended) {
                const std::size_t old = back.back(place);
                const std::vector<std::size_t>& points = without.resumePoints;
                if (!std::binary_search(points.begin(), points.end(), old)) return false;
                if (start.ended || without.reachableEnd <= old) return false;
            }
            stoppedAt = place;
            return true;
        };
        with.resumeSpacing = after.size() + 1;  // none is kept
        analyseStretch(after, plan, with);
        if (!stoppedAt && goesOn) continue;  // the window ends before the two read alike

        const std::size_t oldUpTo = stoppedAt ? back.back(*stoppedAt) : before.size();
        addReturnsRead(without, before, firstReadIn(before, lead), oldUpTo, start.ended);
        addReturnsRead(with, after, firstReadIn(after, lead), stoppedAt.value_or(after.size()), start.ended);
        FindingComparison<Edits> comparison(edits, from, lead, touched);
        comparison.takeWithout(without, oldUpTo);
        comparison.takeWith(with);
        return comparison.result(edits);
    }
}
}  // namespace

std::optional<Refusal> refusalOf(const Analysis& analysis, const std::vector<Edit>& edits, StretchesInParts inParts) {
    return refusalIn(analysis, ListedEdits(edits), inParts);
}

std::optional<Refusal> refusalOfFixes(const Analysis& analysis, const std::vector<Edit>& edits, const std::vector<ByteRange>& spans) {
    return refusalIn(analysis, ListedEdits(edits), StretchesInParts{}, &spans);
}

std::optional<ByteRange> newFindingOf(const Analysis& analysis, const std::vector<Edit>& edits, StretchesInParts inParts) {
    const std::optional<Refusal> refusal = refusalOf(analysis, edits, inParts);
    return refusal ? std::optional(refusal->place) : std::nullopt;
}

std::size_t DeletedPlaces::back(std::size_t offset, std::size_t shift) const {
    // A place p with k places before it stands at p - k after them: that grows with p, as the
    // same of a block's start does with the block. The places that stand at or before the
    // offset are those of the blocks before the last block whose start does, and of its own.
    const std::size_t target = offset + shift;
    const auto blockStart = [](std::size_t block) { return block * blockWords * 64; };
    std::size_t low = 0;
    std::size_t high = countBefore_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (blockStart(middle) - countBefore_[middle] <= target) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) return offset;
    const std::size_t block = low - 1;
    std::size_t count = countBefore_[block];
    const std::size_t end = std::min(bits_.size(), (block + 1) * blockWords);
    for (std::size_t word = block * blockWords; word < end; ++word) {
        for (std::uint64_t bits = bits_[word]; bits != 0; bits &= bits - 1) {
            const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (at - count > target) return offset + count;
            ++count;
        }
    }
    return offset + count;
}

std::optional<ByteRange> newFindingOfDeletions(const Analysis& analysis, const DeletedPlaces& deleted) {
    const std::optional<Refusal> refusal = refusalIn(analysis, DeletedBytes(deleted), StretchesInParts{});
    return refusal ? std::optional(refusal->place) : std::nullopt;
}

std::string applyEdits(std::string_view text, const std::vector<Edit>& edits) { return ListedEdits(edits).applyAt(text, 0); }

void applyEditsInto(std::string& made, std::string_view text, const std::vector<Edit>& edits) {
    made.clear();
    ListedEdits(edits).appendAt(made, text, 0);
}

bool mayHaveEvidentFix(const Finding& finding, const std::function<bool(Code code)>& wanted) {
    const bool ofATrap = finding.recipe == Finding::Recipe::byteOrderMark || finding.recipe == Finding::Recipe::wordTrap ||
                         finding.recipe == Finding::Recipe::carriageReturns;
    return ofATrap && (!wanted || wanted(finding.code));
}

namespace {

// Whether a fix stands apart from a fix taken before it whose edits reach over several
// statements (a pair of lookalike quotes with a semicolon between them): read from that one's
// stretch start, as the check of a fix reads its statements, a semicolon outside literals stands
// at or after its last edit and before the next one's stretch starts. A fix in the statements
// of such a one waits for the next pass: made together, the two would read the text otherwise
// than either alone (a quote made ASCII opens a literal that takes in the other's statement).
class StatementsApart {
public:
    explicit StatementsApart(std::string_view text) : text_(text) {}

    // Whether a fix whose stretch starts at `start` touches none of the last one's statements.
    bool from(std::size_t start) {
        if (!taken_ || !overSeveral_) return true;
        if (start < lastStart_) return false;
        for (; closedAt_ == none && read_ < start; ++read_) {
            const char byte = text_[read_];
            if (state_.endsStatement(byte) && read_ >= lastEditsEnd_) closedAt_ = read_ + 1;
        }
        return closedAt_ <= start;
    }
    void take(std::size_t start, std::size_t editsBegin, std::size_t editsEnd) {
        taken_ = true;
        lastStart_ = start;
        lastEditsEnd_ = editsEnd;
        read_ = start == 0 ? firstSplitByte(text_, TextForm::fileContents) : start;
        state_ = {};
        closedAt_ = none;
        overSeveral_ = false;
        for (; read_ < editsEnd && read_ < text_.size(); ++read_) {
            const char byte = text_[read_];
            if (state_.endsStatement(byte) && read_ >= editsBegin) overSeveral_ = true;
        }
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::string_view text_;
    bool taken_ = false;
    std::size_t lastStart_ = 0;
    std::size_t lastEditsEnd_ = 0;
    std::size_t read_ = 0;
    LiteralState state_;
    std::size_t closedAt_ = none;  // just after the semicolon that ends the last one's statements
    bool overSeveral_ = false;     // its edits reach over a semicolon
};

// The evident fixes of one pass over a text: each made whole (and so checked alone), none with
// an edit that overlaps one taken before it, or starts where one does. Kept by their edits'
// starts, so that a fix is checked against its neighbours only: a large file has hundreds of
// thousands.
class EvidentFixes {
public:
    EvidentFixes(const Analysis& analysis, const std::function<bool(Code code)>& wanted) {
        StatementsApart apart(analysis.text);
        for (const Finding& finding : analysis.findings) {
            if (!mayHaveEvidentFix(finding, wanted)) continue;
            for (Fix& fix : analysis.diagnosticOf(finding).fixes) {
                if (!fix.preferred || std::any_of(fix.edits.begin(), fix.edits.end(), [this](const Edit& e) { return overlaps(e); })) continue;
                if (finding.recipe == Finding::Recipe::carriageReturns) {
                    wholeText_ = WholeTextFix{std::move(fix.edits), fixCount_};
                } else {
                    std::size_t start = stretchStartFor(analysis.words, fix.edits.front().range.begin);
                    if (start <= firstSplitByte(analysis.text, TextForm::fileContents)) start = 0;
                    if (!apart.from(start)) continue;  // the next pass has it
                    apart.take(start, fix.edits.front().range.begin, fix.edits.back().range.end);
                    for (Edit& edit : fix.edits) taken_.emplace(edit.range.begin, Taken{std::move(edit), fixCount_});
                }
                ++fixCount_;
            }
        }
    }

    // Every edit of the fixes still taken, in order.
    std::vector<Edit> edits() const {
        std::vector<Edit> all;
        all.reserve(taken_.size() + (wholeText_ ? wholeText_->edits.size() : 0));
        auto line = wholeText_ ? wholeText_->edits.begin() : std::vector<Edit>::const_iterator{};
        const auto lineEnd = wholeText_ ? wholeText_->edits.end() : line;
        for (const auto& [begin, taken] : taken_) {
            for (; line != lineEnd && line->range.begin < begin; ++line) all.push_back(*line);
            all.push_back(taken.edit);
        }
        all.insert(all.end(), line, lineEnd);
        return all;
    }
    // The same, for the last use of the fixes: the edits of a fix of the whole text are moved.
    std::vector<Edit> takeEdits() {
        if (!wholeText_ || !taken_.empty()) return edits();
        return std::move(wholeText_->edits);
    }

    std::size_t fixCount() const { return fixCount_ - withheld_.size(); }

    // What the edits of each fix still taken span, in order of their starts.
    std::vector<ByteRange> spans() const {
        std::map<std::size_t, ByteRange> byFix;
        const auto add = [&byFix](std::size_t fix, ByteRange range) {
            const auto [entry, added] = byFix.try_emplace(fix, range);
            if (!added) entry->second = {std::min(entry->second.begin, range.begin), std::max(entry->second.end, range.end)};
        };
        for (const auto& [begin, taken] : taken_) add(taken.fix, taken.edit.range);
        if (wholeText_ && !wholeText_->edits.empty()) {
            add(wholeText_->fix, {wholeText_->edits.front().range.begin, wholeText_->edits.back().range.end});
        }
        std::vector<ByteRange> all;
        all.reserve(byFix.size());
        for (const auto& entry : byFix) all.push_back(entry.second);
        std::sort(all.begin(), all.end(), [](ByteRange a, ByteRange b) { return a.begin < b.begin; });
        return all;
    }

    // Withholds the fix with the last edit that starts at or before `offset`, or the first fix.
    void withholdNear(std::size_t offset) {
        auto near = taken_.upper_bound(offset);
        if (near != taken_.begin()) --near;
        const std::optional<std::size_t> nearBegin = near != taken_.end() ? std::optional(near->first) : std::nullopt;
        if (wholeText_ && wholeTextEditNear(offset, nearBegin)) {
            withheld_.push_back(wholeText_->fix);
            wholeText_.reset();
            return;
        }
        const std::size_t fix = near->second.fix;
        withheld_.push_back(fix);
        std::erase_if(taken_, [fix](const auto& entry) { return entry.second.fix == fix; });
    }

private:
    struct Taken {
        Edit edit;
        std::size_t fix;
    };
    // The fix of CRLF line ends, an edit a line: held as it was made, not an entry an edit.
    struct WholeTextFix {
        std::vector<Edit> edits;
        std::size_t fix;
    };

    // Whether the edit that withholdNear finds is the whole text fix's: its last at or before
    // `offset` stands after the other fixes' (`nearBegin`, that of theirs), or neither stands
    // there and its first comes first.
    bool wholeTextEditNear(std::size_t offset, std::optional<std::size_t> nearBegin) const {
        const std::vector<Edit>& edits = wholeText_->edits;
        const auto after = std::upper_bound(edits.begin(), edits.end(), offset,
                                            [](std::size_t at, const Edit& edit) { return at < edit.range.begin; });
        if (!nearBegin) return true;
        if (after != edits.begin()) return *nearBegin > offset || std::prev(after)->range.begin > *nearBegin;
        return *nearBegin > offset && edits.front().range.begin < *nearBegin;
    }

    bool overlaps(const Edit& edit) const {
        const auto after = taken_.lower_bound(edit.range.begin);
        if (after != taken_.end() && (after->first == edit.range.begin || after->first < edit.range.end)) return true;
        if (after != taken_.begin() && edit.range.begin < std::prev(after)->second.edit.range.end) return true;
        if (!wholeText_) return false;
        const std::vector<Edit>& edits = wholeText_->edits;
        const auto next = std::lower_bound(edits.begin(), edits.end(), edit.range.begin,
                                           [](const Edit& e, std::size_t at) { return e.range.begin < at; });
        if (next != edits.end() && (next->range.begin == edit.range.begin || next->range.begin < edit.range.end)) return true;
        return next != edits.begin() && edit.range.begin < std::prev(next)->range.end;
    }

    std::multimap<std::size_t, Taken> taken_;
    std::optional<WholeTextFix> wholeText_;
    std::size_t fixCount_ = 0;
    std::vector<std::size_t> withheld_;
};

// The edits of the evident fixes of one pass that bring no new finding together either: one
// that does is withheld, the one nearest before the finding first.
// The edits of one pass, and how many fixes they make.
struct PassFixes {
    std::vector<Edit> edits;
    std::size_t fixes = 0;
};

PassFixes evidentTogether(const Analysis& analysis, EvidentFixes& fixes) {
    constexpr int rounds = 16;
    for (int round = 0; round < rounds && fixes.fixCount() > 0; ++round) {
        if (fixes.fixCount() == 1) return {fixes.takeEdits(), 1};  // checked alone when it was made
        std::vector<Edit> edits = fixes.edits();
        const std::vector<ByteRange> spans = fixes.spans();
        const std::optional<Refusal> found = refusalOfFixes(analysis, edits, spans);
        if (!found) return {std::move(edits), fixes.fixCount()};
        fixes.withholdNear(found->place.end);
    }
    return {};
}

PassFixes evidentPass(const Analysis& analysis, const std::function<bool(Code code)>& wanted) {
    EvidentFixes fixes(analysis, wanted);
    return evidentTogether(analysis, fixes);
}

}  // namespace

std::vector<Edit> preferredEdits(const Analysis& analysis, const std::function<bool(Code code)>& wanted) {
    return evidentPass(analysis, wanted).edits;
}

namespace {

// What an analysis tells of the run past its text: whether an exit ended it, and whether CRLF
// line ends are still to be made LF.
struct RunEnd {
    bool ended = false;
    bool lineEndsToFix = false;
};

RunEnd runEndOf(const Analysis& analysis) {
    const bool toFix = std::any_of(analysis.findings.begin(), analysis.findings.end(), [&analysis](const Finding& finding) {
        return finding.recipe == Finding::Recipe::carriageReturns &&
               !analysis.diagnosticToWrite(finding, false).fixes.empty();
    });
    return {analysis.exitStatus.has_value(), toFix};
}

// The ends of the text the passes were given and of the one they give back.
struct PassEnds {
    RunEnd given;
    RunEnd made;
};

// A text with its evident fixes made, and how many.
struct Fixed {
    std::string text;
    std::size_t fixes = 0;
};

Fixed evidentPasses(std::string text, const std::function<bool(Code code)>& wanted, bool lookAhead, PassEnds* ends = nullptr);

// A fix of the whole text that brings findings of its own when made alone, since it lets
// statements run that the trap hid (CRLF line ends made LF, a mark at the start removed), made
// together with the evident fixes that then follow: taken when what they make holds to the
// evidence rule against the text, as a whole.
std::optional<Fixed> unmaskedText(const Analysis& analysis, const std::function<bool(Code code)>& wanted) {
    const TextTally had = tallyOf(analysis);
    for (const Finding& finding : analysis.findings) {
        const bool ofTheText = finding.recipe == Finding::Recipe::carriageReturns || finding.recipe == Finding::Recipe::byteOrderMark;
        if (!ofTheText || (wanted && !wanted(finding.code))) continue;
        for (const Fix& fix : analysis.diagnosticOf(finding).fixes) {
            Fixed made = evidentPasses(applyEdits(analysis.text, fix.edits), wanted, false);
            if (!objectionTo(had, tallyOf(analyse(made.text)))) return Fixed{std::move(made.text), made.fixes + 1};
        }
    }
    return std::nullopt;
}

// Pass after pass, since one fix can bring out another: CRLF line ends made LF let a print run
// whose missing ; then shows.
// With `ends`, tells the ends of the texts from the passes' own analyses.
Fixed evidentPasses(std::string text, const std::function<bool(Code code)>& wanted, bool lookAhead, PassEnds* ends) {
    constexpr int passes = 64;  // a guard: each pass mends at least one finding
    std::optional<TextTally> had;  // of the text given
    std::string before;            // the text of the pass before
    RunEnd endBefore;              // and its end
    std::size_t made = 0;          // fixes, up to the pass before
    std::size_t lastPass = 0;      // of them, the pass before's
    for (int pass = 0; pass < passes; ++pass) {
        Analysis analysis;
        analysis.resumeFor = Analysis::ResumeFor::checks;
        analyse(text, analysis);
        // Whatever the passes made, the text never ends otherwise than the evidence rule allows
        // against the text given; a pass that brought more is taken back.
        TextTally has = tallyOf(analysis);
        if (!had) had = std::move(has);
        else if (objectionTo(*had, has)) {
            if (ends) ends->made = endBefore;
            return {std::move(before), made - lastPass};
        }
        if (ends) {
            endBefore = runEndOf(analysis);
            if (pass == 0) ends->given = endBefore;
        }
        before = text;
        PassFixes fixes = evidentPass(analysis, wanted);
        if (!fixes.edits.empty()) {
            std::string next = applyEdits(text, fixes.edits);
            text = std::move(next);
            made += fixes.fixes;
            lastPass = fixes.fixes;
            continue;
        }
        std::optional<Fixed> unmasked = lookAhead ? unmaskedText(analysis, wanted) : std::nullopt;
        if (!unmasked) {
            if (ends) ends->made = endBefore;
            return {std::move(text), made};
        }
        text = std::move(unmasked->text);
        made += unmasked->fixes;
        lastPass = unmasked->fixes;
    }
    if (ends) ends->made = runEndOf(analyse(text));
    return {std::move(text), made};
}

}  // namespace

namespace {

// Whether a fixed piece ends where the piece did: at a semicolon outside literals and
// unshielded, so that what follows it reads as it did.
// The first piece is read past its #! line.
bool endsAStatement(std::string_view piece, bool first) {
    LiteralState state;
    bool outside = false;
    for (std::size_t at = first ? firstSplitByte(piece, TextForm::fileContents) : 0; at < piece.size(); ++at) {
        if (piece[at] != '\n') outside = state.take(piece[at]);
    }
    return !piece.empty() && piece.back() == ';' && outside;
}

// Appends `text` to `out` with its CRLF line ends made LF, read from `state` on (past `from`,
// where a text's #! line ends); gives the state at its end.
LiteralState appendWithLineFeeds(std::string& out, std::string_view text, std::size_t from, LiteralState state) {
    std::size_t kept = 0;
    lineEndsToLineFeeds(text, from, 0, [&](std::size_t at) {
        out.append(text.substr(kept, at - kept));
        kept = at + 1;
    }, state);
    out.append(text.substr(kept));
    return state;
}

// The #! line's CRLF end made LF, as the fix of CRLF line ends in a text makes it: the first
// piece's own fix has none where no word of that piece holds a carriage return.
void lineFeedAfterHashLine(std::string& fixed) {
    const std::size_t end = firstSplitByte(fixed, TextForm::fileContents);
    std::string line;
    appendWithLineFeeds(line, std::string_view(fixed).substr(0, end), end, {});
    fixed.replace(0, end, line);
}

std::size_t crlfCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
}

// Whether making the text's CRLF line ends LF is evident for the text as a whole.
bool lineEndsFixEvident(std::string_view text) {
    bool evident = false;
    analyseInParts(text, [&evident](const Analysis& part) {
        for (const Finding& finding : part.findings) {
            if (finding.recipe != Finding::Recipe::carriageReturns) continue;
            const std::vector<Fix> fixes = part.diagnosticToWrite(finding, true).fixes;
            evident = !fixes.empty() && fixes.front().preferred;
        }
    });
    return evident;
}

// A long text fixed piece by piece, each cut after a semicolon where no literal is open and
// read as the middle of a program (after a blank). A piece's fixes are kept where it still ends
// a statement, so that the pieces after it read as they did, or where the run now ends in it,
// and does not go on past where it ended. What follows the run's end never runs: no fix is
// evident there. CRLF line ends are made LF in every piece or in none, as in a text fixed
// whole: nothing is given when pieces disagree (the caller then fixes the text without them),
// which they cannot where that fix is not `wanted`; past the run's end they are made LF where
// the pieces up to it had them made. Their fix counts once, however many pieces make it.
std::optional<Fixed> fixedInPieces(std::string_view text, const std::function<bool(Code code)>& wanted, FixInPieces pieces) {
    Fixed whole;
    std::string& fixed = whole.text;
    fixed.reserve(text.size() + text.size() / 32);
    bool lineEndsMade = false;
    bool lineEndsUnmasked = false;  // made by a pass after the first, which had none to make
    bool lineEndsLeft = false;
    std::string piece;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t scanFrom = from == 0 ? firstSplitByte(text, TextForm::fileContents) : from;
        const std::size_t to = stretchEndFrom(text, scanFrom, std::max<std::size_t>(pieces.pieceBytes, 1));
        const std::string_view lead = from == 0 ? "" : " ";
        piece.clear();
        piece.append(lead).append(text.substr(from, to - from));
        PassEnds ends;
        const Fixed fixedPiece = evidentPasses(piece, wanted, true, &ends);
        const std::string& made = fixedPiece.text;
        const RunEnd& given = ends.given;
        const RunEnd& reached = ends.made;
        const bool last = to == text.size();
        const bool kept = made != piece && made.starts_with(lead) &&
                          (last || reached.ended || (endsAStatement(made, from == 0) && !given.ended));
        const RunEnd& end = kept ? reached : given;
        // Its line ends made LF, whether its first pass had them to make or a later one (once a
        // fix let the run end in the piece, say): the fix of the text's, counted once at the end.
        const bool madeLineFeeds = kept && crlfCount(made) < crlfCount(piece);
        if (kept) whole.fixes += fixedPiece.fixes - (madeLineFeeds ? 1 : 0);
        lineEndsMade = lineEndsMade || madeLineFeeds;
        lineEndsUnmasked = lineEndsUnmasked || (madeLineFeeds && !given.lineEndsToFix);
        lineEndsLeft = lineEndsLeft || end.lineEndsToFix;
        if (lineEndsMade && lineEndsLeft) return std::nullopt;
        const std::string_view taken = std::string_view(kept ? made : piece).substr(lead.size());
        if (!end.ended) {
            fixed.append(taken);
            from = to;
            continue;
        }
        if (lineEndsMade) {
            const std::size_t readFrom = from == 0 ? firstSplitByte(taken, TextForm::fileContents) : 0;
            appendWithLineFeeds(fixed, text.substr(to), 0, appendWithLineFeeds(fixed, taken, readFrom, {}));
        } else {
            fixed.append(taken).append(text.substr(to));
        }
        break;
    }
    if (lineEndsMade) {
        // A piece whose line ends a later pass made LF, once a fix let the run end in it, says
        // nothing of the text's: its other pieces may hold carriage returns only in literals,
        // where the text's fix is not evident.
        if (lineEndsUnmasked && !lineEndsFixEvident(text)) return std::nullopt;
        lineFeedAfterHashLine(fixed);
        ++whole.fixes;
    }
    return whole;
}

}  // namespace

std::string fixedText(std::string_view text, const std::function<bool(Code code)>& wanted, FixInPieces pieces) {
    return fixedTextAndCount(text, wanted, pieces).text;
}

FixedText fixedTextAndCount(std::string_view text, const std::function<bool(Code code)>& wanted, FixInPieces pieces) {
    // A text with no trap that a fix could mend unasked is its own fixed text: that is found in
    // parts, without the whole analysis that a pass holds.
    bool mayBeFixed = false;
    analyseInParts(text, [&](const Analysis& part) {
        mayBeFixed = mayBeFixed || std::any_of(part.findings.begin(), part.findings.end(),
                                               [&](const Finding& finding) { return mayHaveEvidentFix(finding, wanted); });
    });
    if (!mayBeFixed) return {std::string(text), 0};
    return fixedTextAndCountOfFixable(text, wanted, pieces);
}

FixedText fixedTextAndCountOfFixable(std::string_view text, const std::function<bool(Code code)>& wanted, FixInPieces pieces) {
    std::optional<Fixed> fixed;
    if (text.size() > pieces.longerThan) {
        fixed = fixedInPieces(text, wanted, pieces);
        const auto lineEndsKept = [&wanted](Code code) { return code != Code::carriageReturn && (!wanted || wanted(code)); };
        if (!fixed) fixed = fixedInPieces(text, lineEndsKept, pieces).value();  // always given: the line ends are not wanted
    } else {
        fixed = evidentPasses(std::string(text), wanted, true);
    }
    return {std::move(fixed->text), fixed->fixes};
}

}  // namespace vorn
