// Resuming the analysis after an edit: the stretch the edit changes is analysed again and put in
// place of the old one, and what follows it is moved by what the edit grew or shrank the text.
#include "analysis/resume.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/line_ends.h"
#include "analysis/stretch.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

constexpr std::size_t noPlace = static_cast<std::size_t>(-1);

// Replaces list[from, to) with `middle`, each of its items made by `placed`, and each item
// after them by `moved`: the items after are moved once, whichever way they go.
template <class Item, class Placed, class Moved>
void splice(std::vector<Item>& list, std::size_t from, std::size_t to,
            const std::vector<Item>& middle, Placed placed, Moved moved) {
    const std::size_t tail = list.size() - to;
    const std::size_t newTo = from + middle.size();
    if (newTo > to) {
        list.resize(newTo + tail);
        for (std::size_t i = tail; i-- > 0;) list[newTo + i] = moved(list[to + i]);
    } else {
        for (std::size_t i = 0; i < tail; ++i) list[newTo + i] = moved(list[to + i]);
        list.resize(newTo + tail);
    }
    for (std::size_t i = 0; i < middle.size(); ++i) list[from + i] = placed(middle[i]);
}

// The first item of a sorted list at or after `place`, by `key`.
template <class Item, class Key>
std::size_t firstFrom(const std::vector<Item>& list, std::size_t place, Key key) {
    return static_cast<std::size_t>(
        std::partition_point(list.begin(), list.end(),
                             [&](const Item& item) { return key(item) < place; }) -
        list.begin());
}

// The one finding of a text's carriage returns counts them up to where the run ends, and the
// one of its words no run reaches lasts to its end: both are the text's as a whole, so they are
// taken out before the splice and made again after it. A finding of carriage returns before
// the stretch read again stays where it is, with its count mended by the change; where the text
// had none and the run ends where it did, only the change's own can make one.
class WholeTextFindings {
public:
    // Takes them out of `analysis`, of the text before `change`; the stretch read again starts
    // at `start`.
    WholeTextFindings(Analysis& analysis, TextChange change, std::size_t start, const TextBefore& before)
        : analysis_(analysis),
          change_(change),
          oldReachableEnd_(analysis.reachableEnd),
          oldFirstByte_(before.firstRead) {
        std::vector<Finding>& findings = analysis.findings;
        if (!findings.empty() && findings.back().recipe == Finding::Recipe::unreachable) findings.pop_back();
        const std::optional<std::size_t> returns = carriageReturnsAt(analysis);
        hadReturns_ = returns.has_value();
        if (!returns) return;
        if (findings[*returns].range.begin < start) {
            kept_ = *returns;
            removedReturns_ = static_cast<std::size_t>(std::count(before.removed.begin(), before.removed.end(), '\r'));
        } else {
            takeOut(*returns);
        }
    }

    // Puts them in again, made from the edited text.
    void putBack() {
        Analysis& analysis = analysis_;
        const std::string_view text = analysis.text;
        if (kept_ != noPlace && keepsRunEnd()) {
            // The returns before the run's end lie before the change, or it reaches past it.
            if (oldReachableEnd_ > change_.begin) {
                const std::string_view added = text.substr(change_.begin, change_.added);
                std::size_t& count = analysis.findings[kept_].detail;
                count = count - removedReturns_ + static_cast<std::size_t>(std::count(added.begin(), added.end(), '\r'));
            }
        } else if (kept_ != noPlace) {
            // The first return stays first: it lies before the stretch, as does any exit before it.
            const std::size_t first = analysis.findings[kept_].range.begin;
            const std::string_view scanned = text.substr(first, runsReturnsIn(text, analysis.reachableEnd).end - first);
            analysis.findings[kept_].detail = static_cast<std::size_t>(std::count(scanned.begin(), scanned.end(), '\r'));
        } else if (!hadReturns_ && keepsRunEnd() && readsFromAsBefore()) {
            putInReturnsOfChange();
        } else {
            putInReturns();
        }
        analysis.firstReturn.reset();
        if (kept_ != noPlace) analysis.firstReturn = analysis.findings[kept_].range.begin;
        if (putAt_ != noPlace) analysis.firstReturn = analysis.findings[putAt_].range.begin;
        putInUnreachable();
    }

private:
    // Whether the run ends where it ended, moved with the text: the change lies wholly before
    // that end or after it.
    bool keepsRunEnd() const {
        const std::size_t none = static_cast<std::size_t>(-1);
        const std::size_t now = analysis_.reachableEnd;
        if (oldReachableEnd_ == none) return now == none;
        if (oldReachableEnd_ <= change_.begin) return now == oldReachableEnd_;
        return oldReachableEnd_ >= change_.begin + change_.removed && now == oldReachableEnd_ - change_.removed + change_.added;
    }

    // Whether the run reads the text from the byte it read it from, one before the change: a
    // change in a "#!" line may move its end, and the returns after it then count.
    bool readsFromAsBefore() const {
        return oldFirstByte_ <= change_.begin && firstSplitByte(analysis_.text, TextForm::fileContents) == oldFirstByte_;
    }

    // The returns that the change put in before the run's end, in a text that had none there.
    void putInReturnsOfChange() {
        const ByteRange read = runsReturnsIn(analysis_.text, analysis_.reachableEnd);
        const std::size_t from = std::max(change_.begin, read.begin);
        const std::size_t to = std::min(read.end, change_.begin + change_.added);
        if (const std::optional<Finding> returns = carriageReturnsFinding(analysis_.text, from, to)) putIn(*returns);
    }

    void putInReturns() {
        const ByteRange read = runsReturnsIn(analysis_.text, analysis_.reachableEnd);
        if (const std::optional<Finding> returns = carriageReturnsFinding(analysis_.text, read.begin, read.end)) putIn(*returns);
    }

    void putInUnreachable() {
        Analysis& analysis = analysis_;
        if (!analysis.exitStatus) return;
        if (const std::optional<Finding> unreachable = unreachableFinding(analysis.words, analysis.effects.back().word)) {
            analysis.findings.push_back(*unreachable);
        }
    }

    // Where the finding of the carriage returns stands, if the text has one: among those that
    // start where the first return does.
    static std::optional<std::size_t> carriageReturnsAt(const Analysis& analysis) {
        if (!analysis.firstReturn) return std::nullopt;
        const std::size_t at = *analysis.firstReturn;
        const std::vector<Finding>& findings = analysis.findings;
        for (std::size_t i = firstFrom(findings, at, [](const Finding& f) { return f.range.begin; });
             i < findings.size() && findings[i].range.begin == at; ++i) {
            if (findings[i].recipe == Finding::Recipe::carriageReturns) return i;
        }
        return std::nullopt;
    }

    void takeOut(std::size_t index) {
        analysis_.findings.erase(analysis_.findings.begin() + static_cast<std::ptrdiff_t>(index));
        for (ToldWithCause& link : analysis_.toldWithCause) {
            if (link.consequence > index) --link.consequence;
            if (link.cause > index) --link.cause;
        }
    }

    // Among the findings that start with it, after the run's and before the words'.
    void putIn(const Finding& finding) {
        std::vector<Finding>& findings = analysis_.findings;
        const std::size_t index = placeOfTextFinding(findings, finding);
        findings.insert(findings.begin() + static_cast<std::ptrdiff_t>(index), finding);
        putAt_ = index;
        for (ToldWithCause& link : analysis_.toldWithCause) {
            if (link.consequence >= index) ++link.consequence;
            if (link.cause >= index) ++link.cause;
        }
    }

    Analysis& analysis_;
    TextChange change_;
    std::size_t oldReachableEnd_;
    std::size_t oldFirstByte_;  // the first byte the run read: a "#!" line's returns count for nothing
    std::size_t kept_ = noPlace;   // the index of the finding of returns left in place, if one is
    std::size_t putAt_ = noPlace;  // the index of the one put in, if one is
    std::size_t removedReturns_ = 0;    // the returns the change took out
    bool hadReturns_ = false;           // whether the text had a finding of returns
};

// What the carriage returns' fix makes of the text, where the analysis has counted it: the
// stretch read again starts and ends outside literals, so its returns are counted alone, before
// the change and after it. Where the run now reads from or ends elsewhere, the counts go, and
// are made again when asked for.
class ReturnCountsKept {
public:
    // `oldStretch` is the old text's bytes from the start to `oldStop`, `oldSize` its size.
    ReturnCountsKept(const Analysis& analysis, std::size_t start, std::size_t oldStop, std::size_t oldFirstRead,
                     std::size_t oldSize, const std::function<std::string()>& oldStretch)
        : analysis_(analysis), start_(start), oldStop_(oldStop), counts_(analysis.lineEnds) {
        oldFrom_ = oldFirstRead;
        oldTo_ = std::min(oldSize, analysis.reachableEnd);
        if (counts_) oldPart_ = countsIn(oldStretch(), oldTo_);
    }

    // After the splice, the stretch read again ending at `stop` of the edited text.
    void mend(std::size_t stop) const {
        const Analysis& analysis = analysis_;
        const auto [from, to] = runsReturnsIn(analysis.text, analysis.reachableEnd);
        const bool runEndKept = (oldTo_ <= start_ && to == oldTo_) || (oldTo_ >= oldStop_ && to == oldTo_ - oldStop_ + stop);
        if (!counts_ || from != oldFrom_ || oldFrom_ > start_ || !runEndKept) {
            analysis.lineEnds.reset();
            return;
        }
        const CarriageReturnCounts newPart = countsIn(analysis.text.substr(start_, stop - start_), to);
        analysis.lineEnds = CarriageReturnCounts{counts_->removed - oldPart_.removed + newPart.removed,
                                                 counts_->inLiterals - oldPart_.inLiterals + newPart.inLiterals,
                                                 counts_->alone - oldPart_.alone + newPart.alone};
    }

private:
    // The counts of `stretch`, which starts at the start, those that stay counted up to `to`.
    CarriageReturnCounts countsIn(std::string_view stretch, std::size_t to) const {
        const std::size_t countedTo = to <= start_ ? 0 : std::min(to - start_, stretch.size());
        return lineEndsToLineFeeds(stretch, 0, countedTo, [](std::size_t) {});
    }

    const Analysis& analysis_;
    std::size_t start_;
    std::size_t oldStop_;
    std::optional<CarriageReturnCounts> counts_;
    std::size_t oldFrom_ = 0;
    std::size_t oldTo_ = 0;
    CarriageReturnCounts oldPart_;
};

// How the old analysis's places and indices after the stretch move.
struct Moves {
    std::ptrdiff_t bytes = 0;
    std::ptrdiff_t words = 0;
    std::ptrdiff_t findings = 0;

    static std::size_t by(std::size_t value, std::ptrdiff_t move) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(value) + move);
    }
    ByteRange range(ByteRange range) const {
        return {by(range.begin, bytes), by(range.end, bytes)};
    }
};

bool detailIsWord(Finding::Recipe recipe) {
    return recipe == Finding::Recipe::wordTrap || recipe == Finding::Recipe::unreachable;
}

// The stretch of the old analysis that the new one replaces: its first word, statement, effect,
// finding, link, cut word and resume point after its start and after its end.
struct Bounds : ListCounts {
    std::size_t links = 0;

    static Bounds at(const Analysis& analysis, std::size_t place) {
        Bounds bounds;
        bounds.words =
            firstFrom(analysis.words, place, [](const AnalysedWord& w) { return w.range.begin; });
        bounds.statements = firstFrom(analysis.statements, place,
                                      [](const AnalysedStatement& s) { return s.range.begin; });
        bounds.effects =
            firstFrom(analysis.effects, bounds.words, [](const Effect& e) { return e.word; });
        bounds.findings =
            firstFrom(analysis.findings, place, [](const Finding& f) { return f.range.begin; });
        bounds.links = firstFrom(analysis.toldWithCause, bounds.findings,
                                 [](const ToldWithCause& l) { return l.consequence; });
        bounds.cutWords = static_cast<std::size_t>(
            std::partition_point(analysis.cutWords.begin(), analysis.cutWords.end(),
                                 [place](const Analysis::CutWord& c) { return c.begin < place; }) -
            analysis.cutWords.begin());
        bounds.resumePoints =
            firstFrom(analysis.resumePoints, place, [](std::size_t p) { return p; });
        return bounds;
    }
};

// Puts the stretch's analysis in place of [from, to) of the old one.
void spliceStretch(Analysis& analysis, const Bounds& from, const Bounds& to, Analysis& stretch,
                   std::ptrdiff_t bytes) {
    const Moves moves{bytes,
                      static_cast<std::ptrdiff_t>(from.words + stretch.words.size()) -
                          static_cast<std::ptrdiff_t>(to.words),
                      static_cast<std::ptrdiff_t>(from.findings + stretch.findings.size()) -
                          static_cast<std::ptrdiff_t>(to.findings)};
    const auto same = [](const auto& item) { return item; };
    splice(analysis.words, from.words, to.words, stretch.words, same, [&](AnalysedWord word) {
        word.range = moves.range(word.range);
        return word;
    });
    const auto placedStatement = [&](AnalysedStatement statement) {
        statement.firstWord += from.words;
        return statement;
    };
    splice(analysis.statements, from.statements, to.statements, stretch.statements, placedStatement,
           [&](AnalysedStatement statement) {
               statement.range = moves.range(statement.range);
               statement.firstWord = Moves::by(statement.firstWord, moves.words);
               return statement;
           });
    splice(
        analysis.effects, from.effects, to.effects, stretch.effects,
        [&](Effect effect) {
            effect.word += from.words;
            return effect;
        },
        [&](Effect effect) {
            effect.word = Moves::by(effect.word, moves.words);
            return effect;
        });
    splice(
        analysis.findings, from.findings, to.findings, stretch.findings,
        [&](Finding finding) {
            if (detailIsWord(finding.recipe)) finding.detail += from.words;
            return finding;
        },
        [&](Finding finding) {
            finding.range = moves.range(finding.range);
            if (detailIsWord(finding.recipe))
                finding.detail = Moves::by(finding.detail, moves.words);
            return finding;
        });
    splice(
        analysis.toldWithCause, from.links, to.links, stretch.toldWithCause,
        [&](ToldWithCause link) {
            return ToldWithCause{link.consequence + from.findings, link.cause + from.findings};
        },
        [&](ToldWithCause link) {
            return ToldWithCause{Moves::by(link.consequence, moves.findings),
                                 Moves::by(link.cause, moves.findings)};
        });
    splice(analysis.resumePoints, from.resumePoints, to.resumePoints, stretch.resumePoints, same,
           [&](std::size_t point) { return Moves::by(point, bytes); });
    // Words that line feeds cut are few: a deque keeps the bytes where the words' views point.
    std::deque<Analysis::CutWord>& cut = analysis.cutWords;
    const auto first = cut.begin() + static_cast<std::ptrdiff_t>(from.cutWords);
    const auto after = cut.erase(first, cut.begin() + static_cast<std::ptrdiff_t>(to.cutWords));
    for (auto moved = after; moved != cut.end(); ++moved)
        moved->begin = Moves::by(moved->begin, bytes);
    // Inserting none would move the last word onto itself, which empties its bytes.
    if (stretch.cutWords.empty()) return;
    cut.insert(cut.begin() + static_cast<std::ptrdiff_t>(from.cutWords),
               std::make_move_iterator(stretch.cutWords.begin()),
               std::make_move_iterator(stretch.cutWords.end()));
}

}  // namespace

Reread reanalyse(std::string_view edited, TextChange change, Analysis& analysis) {
    const TextBefore before{analysis.text.substr(change.begin, change.removed), firstSplitByte(analysis.text, TextForm::fileContents)};
    return reanalyse(edited, change, before, analysis);
}

Reread reanalyse(std::string_view edited, TextChange change, const TextBefore& before, Analysis& analysis) {
    if (change.removed == 0 && change.added == 0) {  // nothing changed: an empty edit
        analysis.text = edited;
        return {change.begin, change.begin};
    }
    const std::vector<std::size_t>& points = analysis.resumePoints;
    // The last resume point at or before the edit, where the bytes before are the old ones.
    const auto start = std::upper_bound(points.begin(), points.end(), change.begin);
    StretchPlan plan;
    plan.start.from = start == points.begin() ? 0 : *(start - 1);
    const std::size_t oldReachableEnd = analysis.reachableEnd;
    plan.start.ended = oldReachableEnd <= plan.start.from;
    const std::size_t wordsBefore = firstFrom(analysis.words, plan.start.from,
                                              [](const AnalysedWord& w) { return w.range.begin; });
    plan.start.lastWordEnd = wordsBefore == 0 ? 0 : analysis.words[wordsBefore - 1].range.end;
    plan.stopFrom = change.begin + change.added;
    // Places after the edit in the new text and in the old.
    const auto oldPlaceOf = [change](std::size_t place) {
        return place - change.added + change.removed;
    };
    const auto newPlaceOf = [change](std::size_t place) {
        if (place <= change.begin) return place;
        if (place < change.begin + change.removed) return noPlace;
        return place - change.removed + change.added;
    };
    const std::optional<int> oldStatus = analysis.exitStatus;
    plan.sameStateAt = [&](std::size_t place, const Analysis& stretch, bool ended) {
        const std::size_t old = oldPlaceOf(place);
        if (!std::binary_search(points.begin(), points.end(), old)) return false;
        if ((oldReachableEnd <= old) != ended) return false;
        if (!ended || plan.start.ended) return true;
        return stretch.exitStatus == oldStatus &&
               stretch.reachableEnd == newPlaceOf(oldReachableEnd);
    };
    Analysis stretch;
    stretch.resumeSpacing = analysis.resumeSpacing;
    const std::size_t stop = analyseStretch(edited, plan, stretch);
    // Past its end nothing follows, whether it stopped there or not.
    const bool toTheEnd = stop == edited.size();
    const std::size_t oldSize = edited.size() - change.added + change.removed;
    const std::size_t oldStop = toTheEnd ? oldSize : oldPlaceOf(stop);

    WholeTextFindings wholeText(analysis, change, plan.start.from, before);
    // The old text from the start to where the stretch stops: the edited one's bytes, with the
    // removed ones in place of the added.
    const auto oldStretch = [&] {
        const std::size_t from = plan.start.from;
        std::string bytes(edited.substr(from, change.begin - from));
        bytes.append(before.removed);
        if (oldStop > change.begin + change.removed) {
            bytes.append(edited.substr(change.begin + change.added, oldStop - change.begin - change.removed));
        }
        return bytes;
    };
    ReturnCountsKept returns(analysis, plan.start.from, oldStop, before.firstRead, oldSize, oldStretch);
    Bounds old = Bounds::at(analysis, plan.start.from);
    if (plan.start.from != 0) ++old.resumePoints;  // the start is one, and stays
    const Bounds to = toTheEnd ? Bounds::at(analysis, noPlace) : Bounds::at(analysis, oldStop);
    const auto bytes =
        static_cast<std::ptrdiff_t>(change.added) - static_cast<std::ptrdiff_t>(change.removed);
    spliceStretch(analysis, old, to, stretch, bytes);
    if (stretch.exitStatus) {
        analysis.exitStatus = stretch.exitStatus;
        analysis.reachableEnd = stretch.reachableEnd;
    } else if (!plan.start.ended) {
        const bool endsAfter = oldReachableEnd != noPlace && !toTheEnd && oldReachableEnd > oldStop;
        analysis.exitStatus = endsAfter ? oldStatus : std::nullopt;
        analysis.reachableEnd = endsAfter ? Moves::by(oldReachableEnd, bytes) : noPlace;
    }
    analysis.text = edited;
    analysis.coveredEnd = edited.size();
    wholeText.putBack();
    returns.mend(stop);
    return {plan.start.from, stop};
}

}  // namespace vorn
