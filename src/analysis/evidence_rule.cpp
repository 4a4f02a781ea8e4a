// The rule that decides whether a fix is evident, and the tallies of both sides it compares.
#include "analysis/evidence_rule.h"

#include <algorithm>

#include "analysis/evidence.h"
#include "analysis/traps.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

// How many of its traps a finding counts: a word's line ends that join its pieces, or its tabs;
// the marks at the start; the carriage returns in words.
std::size_t weightOf(const Analysis& analysis, const Finding& finding) {
    if (finding.code == Code::byteOrderMark) return (finding.range.end - finding.range.begin) / 3;
    if (finding.code == Code::carriageReturn) return finding.detail;
    if (finding.code != Code::joinedWords && finding.code != Code::tabInWord) return 1;
    WordTraps traps;
    scanWord(analysis.text, analysis.words[finding.detail].range, traps);
    return finding.code == Code::joinedWords ? traps.joins.size() : traps.tabs.size() + traps.shieldedTabs.size();
}

// Where a finding is: a word's tabs and joins are of the whole word, wherever in it the first
// lies; every other finding is where it stands (a line break of one literal, one character).
ByteRange placeOf(const Analysis& analysis, const Finding& finding) {
    const bool ofTheWord = finding.code == Code::tabInWord || finding.code == Code::joinedWords;
    return finding.recipe == Finding::Recipe::wordTrap && ofTheWord ? analysis.words[finding.detail].range : finding.range;
}

}  // namespace

std::string_view objectionName(Objection objection) {
    switch (objection) {
        case Objection::newFinding: return "a new finding";
        case Objection::moreOfACode: return "more of a code";
        case Objection::moreSevere: return "a finding more severe";
        case Objection::newErrorLine: return "a new error line";
        case Objection::runGoesOn: return "the run goes on past its exit";
        case Objection::otherEffects: return "other statements do otherwise";
    }
    return "";
}

bool isOfTheWholeText(Code code) { return code == Code::carriageReturn || code == Code::byteOrderMark; }

Seen seenOf(const Analysis& analysis, const Finding& finding) {
    return Seen{finding.code, finding.severity, placeOf(analysis, finding), weightOf(analysis, finding)};
}

void FindingCounts::add(const Seen& seen) {
    const auto code = static_cast<std::size_t>(seen.code);
    ++findings[code];
    traps[code] += seen.weight;
    if (seen.severity == Severity::error) ++errors[code];
}

FindingCounts findingCountsOf(const Analysis& analysis) {
    FindingCounts counts;
    for (const Finding& finding : analysis.findings) {
        if (finding.severity != Severity::hint) counts.add(seenOf(analysis, finding));
    }
    return counts;
}

std::optional<Objection> grownFrom(const FindingCounts& before, const FindingCounts& after) {
    for (std::size_t code = 0; code < after.findings.size(); ++code) {
        if (after.findings[code] > before.findings[code] || after.traps[code] > before.traps[code]) return Objection::moreOfACode;
    }
    for (std::size_t code = 0; code < after.errors.size(); ++code) {
        if (after.errors[code] > before.errors[code]) return Objection::moreSevere;
    }
    return std::nullopt;
}

std::optional<Objection> objectionTo(const std::vector<Seen>& had, const Seen& now) {
    const auto [first, last] = std::equal_range(had.begin(), had.end(), Seen{now.code, Severity::hint, {}},
                                                [](const Seen& a, const Seen& b) { return a.code < b.code; });
    if (first == last) return Objection::newFinding;
    if (isOfTheWholeText(now.code)) return std::nullopt;
    struct Span {
        std::vector<Seen>::const_iterator first, last;
        auto begin() const { return first; }
        auto end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
    };
    return objectionAmong(Span{first, last}, now);
}

void RunTally::Trace::add(const Effect& effect, std::string_view line) {
    const auto mix = [this](unsigned char byte) {
        digest ^= byte;
        digest *= 0x100000001b3u;
    };
    mix(static_cast<unsigned char>(effect.kind));
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(static_cast<unsigned>(effect.status) >> shift));
    for (const char byte : line) mix(static_cast<unsigned char>(byte));
    mix(0xff);  // no line ends inside another's bytes
    ++count;
}

void RunTally::take(const Effect& effect, std::size_t place, std::string_view line) {
    while (snapshots_.size() < touched_.size() && touched_[snapshots_.size()].begin <= place) snapshots_.push_back(outside_);
    const std::size_t last = snapshots_.size();  // the touched stretches that begin at or before the place
    const bool inTouched = last > 0 && place < touched_[last - 1].end;
    if (effect.kind == Effect::error) ++errors_;
    if (effect.kind == Effect::exit) {
        ended_ = true;
        endedIn_ = inTouched ? last - 1 : none;
    }
    if (!inTouched) outside_.add(effect, line);
}

std::optional<Objection> objectionTo(const RunTally& without, const RunTally& with) {
    if (with.errors_ > without.errors_) return Objection::newErrorLine;
    if (without.ended_ && !with.ended_) return Objection::runGoesOn;
    // An exit a fix lets run in the statements it mends ends the run there: what came after
    // it does not run, as its message and the unreachable code after it tell.
    if (with.endedIn_ != RunTally::none) {
        if (!(without.outsideBefore(with.endedIn_) == with.outside_)) return Objection::otherEffects;
        return std::nullopt;
    }
    if (!(without.outside_ == with.outside_)) return Objection::otherEffects;
    return std::nullopt;
}

ByteRange touchedStatements(std::string_view text, std::size_t from, std::size_t end) {
    const std::size_t readFrom = from == 0 ? firstSplitByte(text, TextForm::fileContents) : from;
    if (end < readFrom) return {from, readFrom};
    return {from, stretchEndFrom(text, readFrom, end - readFrom + 1)};
}

TextTally tallyOf(const Analysis& analysis) {
    TextTally tally{findingCountsOf(analysis)};
    tally.run.takeAll(analysis, [](std::size_t at) { return at; });
    return tally;
}

std::optional<Objection> objectionTo(const TextTally& before, const TextTally& after) {
    if (const std::optional<Objection> grown = grownFrom(before.findings, after.findings)) return grown;
    return objectionTo(before.run, after.run);
}

}  // namespace vorn
