// Fixes applied: edits made to a text, the evident ones chosen and checked, alone and together,
// and the one function that gives a text with every evident fix made.
#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/evidence.h"
#include "analysis/evidence_rule.h"
#include "analysis/line_ends.h"
#include "analysis/traps.h"
#include "parser/literal_state.h"
#include "parser/splitter.h"

// Memory kept between calls, one for each thread; WebAssembly's system interface has one thread,
// so there the analyses of a long stretch before and after a fix's edits take turns.
#if defined(__wasi__)
#define scratch_local static
#else
#define scratch_local static thread_local
#define VORN_SIDE_BY_SIDE 1
#include <pthread.h>

#include <climits>
#endif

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
    // Whether one can move where literals open and close in `text`: it puts in or takes out a
    // quote or a backslash, or changes a byte after a backslash.
    bool moveLiterals(std::string_view text) const {
        return std::any_of(edits_.begin(), edits_.end(), [text](const Edit& edit) {
            const std::string_view removed = text.substr(edit.range.begin, edit.range.end - edit.range.begin);
            return (edit.range.begin > 0 && text[edit.range.begin - 1] == '\\') ||
                   edit.replacement.find_first_of("\"\\") != std::string::npos || removed.find_first_of("\"\\") != std::string_view::npos;
        });
    }
    EditMap map(std::size_t shift) const { return EditMap(edits_, shift); }
    const std::vector<Edit>& list() const { return edits_; }
    // `stretch` with the edits made, whose places are in the text, where the stretch starts at
    // `shift`.
    std::string applyAt(std::string_view stretch, std::size_t shift) const {
        std::string result;
        result.reserve(stretch.size());
        std::size_t at = 0;
        for (const Edit& edit : edits_) {
            result.append(stretch.substr(at, edit.range.begin - shift - at)).append(edit.replacement);
            at = edit.range.end - shift;
        }
        result.append(stretch.substr(at));
        return result;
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
    bool moveLiterals(std::string_view text) const {
        bool moves = false;
        deleted_.forEach([text, &moves](std::size_t at) {
            moves = moves || text[at] == '"' || text[at] == '\\' || (at > 0 && text[at - 1] == '\\');
        });
        return moves;
    }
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
template <class Edits>
class FindingComparison {
public:
    // The edits are placed in the text; the stretch starts at its `from` after a lead of `lead`
    // bytes; `touched` is the stretch of the statements they touch.
    FindingComparison(const Edits& edits, std::size_t from, std::size_t lead, const std::vector<ByteRange>& touched)
        : map_(edits.map(from - lead)), from_(from), lead_(lead), runWithout_(touched), runWith_(touched) {}

    void takeWithout(const Analysis& analysis) {
        for (const Finding& finding : analysis.findings) {
            if (finding.severity == Severity::hint) continue;
            hadCounts_.add(had_.emplace_back(seenOf(analysis, finding)));
        }
        runWithout_.takeAll(analysis, [this](std::size_t at) { return placeInText([](std::size_t o) { return o; }, at, from_, lead_); });
    }
    // By code, then by place: the places of one code are those of different words, so they do
    // not overlap, and ordered by their starts they are ordered by their ends too.
    void sortWithout() {
        std::stable_sort(had_.begin(), had_.end(), [](const Seen& a, const Seen& b) {
            return a.code != b.code ? a.code < b.code : a.range.begin < b.range.begin;
        });
    }

    void takeWith(const Analysis& analysis) {
        for (const Finding& finding : analysis.findings) {
            if (found_ || finding.severity == Severity::hint) continue;
            Seen seen = seenOf(analysis, finding);
            seen.range = {map_.back(seen.range.begin), map_.back(seen.range.end)};
            hasCounts_.add(seen);
            if (const std::optional<Objection> why = objectionTo(had_, seen)) {
                found_ = Refusal{*why, {std::max(seen.range.begin, lead_) - lead_ + from_, std::max(seen.range.end, lead_) - lead_ + from_}};
            }
        }
        runWith_.takeAll(analysis, [this](std::size_t at) {
            return placeInText([this](std::size_t o) { return map_.back(o); }, at, from_, lead_);
        });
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
    std::vector<Seen> had_;
    FindingCounts hadCounts_;
    FindingCounts hasCounts_;
    RunTally runWithout_;
    RunTally runWith_;
    std::optional<Refusal> found_;
};

#if defined(VORN_SIDE_BY_SIDE)

// The places of the errors and warnings of one part of an analysis, and where its stretch ends.
struct SeenPart {
    std::vector<Seen> seen;
    std::size_t coveredEnd = 0;
};

SeenPart seenIn(const Analysis& part) {
    SeenPart seen{{}, std::min(part.coveredEnd, part.text.size())};
    for (const Finding& finding : part.findings) {
        if (finding.severity != Severity::hint) seen.seen.push_back(seenOf(part, finding));
    }
    return seen;
}

// A thread of its own for the analysis before the edits, with a small stack: it needs little,
// and a process under a limit on its address space would give it eight megabytes by default.
class ReaderThread {
public:
    explicit ReaderThread(std::function<void()> body) : body_(std::move(body)) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return;
        constexpr std::size_t stack = std::size_t{2} << 20;
        started_ = pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stack, PTHREAD_STACK_MIN)) == 0 &&
                   pthread_create(&thread_, &attributes, &ReaderThread::run, this) == 0;
        pthread_attr_destroy(&attributes);
    }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;
    ~ReaderThread() { join(); }

    bool started() const { return started_; }
    void join() {
        if (started_) pthread_join(thread_, nullptr);
        started_ = false;
    }

private:
    static void* run(void* self) {
        static_cast<ReaderThread*>(self)->body_();
        return nullptr;
    }

    std::function<void()> body_;
    pthread_t thread_{};
    bool started_ = false;
};

// Parts handed on from one thread to another: the one that puts them waits while a few wait to
// be taken, so that what is held stays a few parts, whatever the size of the text.
class PartQueue {
public:
    // False once the taker has given up: the putter stops.
    bool put(SeenPart part) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return parts_.size() < held || abandoned_; });
        if (abandoned_) return false;
        parts_.push_back(std::move(part));
        changed_.notify_all();
        return true;
    }
    // The next part; none once the putter is done and every part taken.
    std::optional<SeenPart> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !parts_.empty() || closed_; });
        if (parts_.empty()) return std::nullopt;
        std::optional<SeenPart> part(std::move(parts_.front()));
        parts_.pop_front();
        changed_.notify_all();
        return part;
    }
    void close(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        failure_ = std::move(failure);
        changed_.notify_all();
    }
    void abandon() {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }
    // What the putter failed with, once it is done.
    std::exception_ptr failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    static constexpr std::size_t held = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SeenPart> parts_;
    bool closed_ = false;
    bool abandoned_ = false;
    std::exception_ptr failure_;
};

// The comparison of FindingComparison for a long stretch, with its two analyses in parts side by
// side: the one before the edits in a thread of its own, a few parts ahead, the one after them
// here. A finding after the edits is matched once the parts before them have reached past its
// place; the places before them that end before a part's first can meet none of its findings or
// any later one's, and are let go. So it holds a few parts' places, not the stretch's.
template <class Edits>
class SideBySideComparison {
public:
    SideBySideComparison(const Edits& edits, std::size_t from, std::size_t lead, const std::vector<ByteRange>& touched)
        : map_(edits.map(from - lead)), from_(from), lead_(lead), runWithout_(touched), runWith_(touched) {}

    // Nothing where the thread cannot be had: then the caller holds the places instead.
    std::optional<std::optional<Refusal>> compare(std::string_view before, std::string_view after, const Edits& edits,
                                                  std::size_t wordsPerPart) {
        PartQueue queue;
        // The run before the edits is tallied by the reader, and read here once it is done.
        const auto read = [this, &queue, before, wordsPerPart] {
            struct Abandoned {};
            std::exception_ptr failure;
            try {
                analyseInParts(before, [this, &queue](const Analysis& part) {
                    runWithout_.takeAll(part, [this](std::size_t at) { return placeInText([](std::size_t o) { return o; }, at, from_, lead_); });
                    if (!queue.put(seenIn(part))) throw Abandoned{};
                }, wordsPerPart);
            } catch (const Abandoned&) {
            } catch (...) {
                failure = std::current_exception();
            }
            queue.close(failure);
        };
        ReaderThread reader(read);
        if (!reader.started()) return std::nullopt;
        // However this ends, the reader is told to stop and is waited for.
        struct Joined {
            PartQueue& queue;
            ReaderThread& reader;
            ~Joined() {
                queue.abandon();
                reader.join();
            }
        } joined{queue, reader};
        analyseInParts(after, [&](const Analysis& part) {
            takeWith(part, queue);
            if (!firstNew_) {
                runWith_.takeAll(part, [this](std::size_t at) {
                    return placeInText([this](std::size_t o) { return map_.back(o); }, at, from_, lead_);
                });
            }
        }, wordsPerPart);
        if (!pending_.empty() || !firstNew_) {
            while (takeBefore(queue, false)) {}  // for the counts, the codes of the whole text and the run
        }
        return result(edits);
    }

private:
    // The next part before the edits, its places kept where `kept`; false when there is none.
    bool takeBefore(PartQueue& queue, bool kept) {
        std::optional<SeenPart> part = queue.take();
        if (!part) {
            if (const std::exception_ptr failure = queue.failure()) std::rethrow_exception(failure);
            beforeDone_ = true;
            return false;
        }
        for (const Seen& seen : part->seen) {
            hadCounts_.add(seen);
            if (kept && !isOfTheWholeText(seen.code)) window_[static_cast<std::size_t>(seen.code)].push_back(seen);
        }
        coveredBefore_ = part->coveredEnd;
        return true;
    }

    void takeWith(const Analysis& part, PartQueue& queue) {
        if (firstNew_) return;
        // Where the part's first place lies before the edits: later parts' lie past the part.
        std::optional<std::size_t> first;
        for (const Finding& finding : part.findings) {
            if (finding.severity != Severity::hint && !isOfTheWholeText(finding.code)) {
                const std::size_t begin = map_.back(seenOf(part, finding).range.begin);
                first = first ? std::min(*first, begin) : begin;
            }
        }
        for (std::deque<Seen>& places : window_) {
            while (first && !places.empty() && places.front().range.end < *first) places.pop_front();
        }
        for (const Finding& finding : part.findings) {
            if (firstNew_ || finding.severity == Severity::hint) continue;
            Seen seen = seenOf(part, finding);
            const ByteRange back{map_.back(seen.range.begin), map_.back(seen.range.end)};
            seen.range = back;
            const auto code = static_cast<std::size_t>(finding.code);
            hasCounts_.add(seen);
            if (isOfTheWholeText(finding.code)) {
                // There if the text before had one anywhere, which only its end may tell.
                if (hadCounts_.findings[code] == 0) pending_.push_back({finding.code, inText(back)});
                continue;
            }
            while (!beforeDone_ && coveredBefore_ <= back.end && takeBefore(queue, true)) {}
            if (const std::optional<Objection> why = objectionAmong(window_[code], seen)) firstNew_ = Refusal{*why, inText(back)};
        }
    }

    ByteRange inText(ByteRange back) const {
        return {std::max(back.begin, lead_) - lead_ + from_, std::max(back.end, lead_) - lead_ + from_};
    }

    // As FindingComparison's: the first finding in order that was not there, a code of the whole
    // text's among them told only now.
    std::optional<Refusal> result(const Edits& edits) const {
        for (const Pending& pending : pending_) {
            if (hadCounts_.findings[static_cast<std::size_t>(pending.code)] == 0) return Refusal{Objection::newFinding, pending.place};
        }
        if (firstNew_) return firstNew_;
        const ByteRange stretch{edits.firstBegin(), edits.lastEnd()};
        if (const std::optional<Objection> grown = grownFrom(hadCounts_, hasCounts_)) return Refusal{*grown, stretch};
        if (const std::optional<Objection> run = objectionTo(runWithout_, runWith_)) return Refusal{*run, stretch};
        return std::nullopt;
    }

    // A finding of a code of the whole text after the edits that the parts before them had not
    // shown yet, before the first new one.
    struct Pending {
        Code code;
        ByteRange place;
    };

    typename Edits::Map map_;
    std::size_t from_;
    std::size_t lead_;
    std::vector<Pending> pending_;
    std::array<std::deque<Seen>, codeCount> window_;
    std::size_t coveredBefore_ = 0;
    bool beforeDone_ = false;
    FindingCounts hadCounts_;
    FindingCounts hasCounts_;
    RunTally runWithout_;  // written by the reader until it is done
    RunTally runWith_;
    std::optional<Refusal> firstNew_;
};

#endif

// How the run stands after the last word of an analysed stretch.
struct RunState {
    bool pending = false;  // a print or exit waits for its operand
    bool ended = false;    // an exit ended the run
};

RunState stateAtEnd(const Analysis& analysis) {
    return {!analysis.exitStatus && !analysis.words.empty() && analysis.words.back().role == WordRole::statement,
            analysis.exitStatus.has_value()};
}

// Whether the run, after the same word with and without the edits, goes on alike: nothing
// waits for an operand, and the edits did not let the run go on past where it ended.
enum class Sync { alike, lookFurther, lookToTheEnd };
Sync syncOf(RunState without, RunState with) {
    if (without.pending || with.pending) return Sync::lookFurther;
    if (without.ended && !with.ended) return Sync::lookToTheEnd;
    return Sync::alike;
}

// A stretch of the text from a word's start, as the analysis reads it: the file's start as
// itself, anywhere else after a blank, so that it is read as the middle of a text (no #! line,
// no mark at its start).
std::string stretchOf(std::string_view text, std::size_t from, std::size_t to) {
    std::string stretch;
    stretch.reserve(to - from + 1);
    if (from != 0) stretch += ' ';
    stretch.append(text.substr(from, to - from));
    return stretch;
}

// Where a stretch analysed again for edits from `offset` on starts: at the first word that ends
// at or after it, or at the print or exit before that word, which may take it; at `offset`
// itself past the words.
std::size_t stretchStartFor(const std::vector<AnalysedWord>& words, std::size_t offset) {
    std::size_t first = firstWordEndingFrom(words, offset);
    if (first > 0 && words[first - 1].role == WordRole::statement) --first;
    return first < words.size() ? std::min(offset, words[first].range.begin) : offset;
}

// Where a stretch starts for edits from `offset` on that lie past every word the analysis holds,
// as they may past a part of one (analyseInParts): the words there are read from the last one's
// end, where nothing waits for an operand, and take none once the run has ended.
std::size_t startPastTheWords(const Analysis& analysis, std::size_t offset) {
    const std::string_view text = analysis.text;
    const std::size_t start = analysis.words.empty() ? 0 : analysis.words.back().range.end;
    if (start >= offset) return offset;
    const std::size_t end = stretchEndFrom(text, start, offset + 1 - start);
    const std::size_t lead = start == 0 ? 0 : 1;
    const Analysis near = analyse(start == 0 ? std::string(text.substr(0, end)) : stretchOf(text, start, end));
    std::size_t first = firstWordEndingFrom(near.words, offset - start + lead);
    if (first == near.words.size()) return offset;
    if (start < analysis.reachableEnd && first > 0 && near.words[first - 1].role == WordRole::statement) --first;
    return std::min(offset, near.words[first].range.begin - lead + start);
}

}  // namespace

std::size_t firstWordEndingFrom(const std::vector<AnalysedWord>& words, std::size_t offset) {
    const auto word = std::lower_bound(words.begin(), words.end(), offset, [](const AnalysedWord& w, std::size_t at) { return w.range.end < at; });
    return static_cast<std::size_t>(word - words.begin());
}

namespace {

// Just after the first semicolon at or past the edits' last end that the text before them and
// the text after them both read outside literals and unshielded, read from `from`, where no
// literal is open; the text's end where there is none. From there on the two read every byte
// alike, and so does the splitter.
template <class Edits>
std::size_t literalsMeetAfter(std::string_view text, std::size_t from, const Edits& edits) {
    const std::size_t end = edits.lastEnd();
    const auto follow = [](LiteralState& state, std::string_view bytes) {
        for (const char byte : bytes) {
            if (byte != '\n') state.take(byte);
        }
    };
    LiteralState without;
    LiteralState with;
    follow(without, text.substr(from, end - from));
    follow(with, edits.applyAt(text.substr(from, end - from), from));
    for (std::size_t at = end; at < text.size(); ++at) {
        const bool endsWithout = without.endsStatement(text[at]);  // both take every byte
        const bool endsWith = with.endsStatement(text[at]);
        if (endsWithout && endsWith) return at + 1;
    }
    return text.size();
}

// The stretches of the statements that fixes checked together touch, each fix's edits spanning
// one of `spans` (in order of their starts), read in `upTo` from `from` on: in order, those that
// overlap made one. Without spans, the edits are one fix's.
std::vector<ByteRange> touchedByFixes(const Analysis& analysis, std::string_view upTo, std::size_t from,
                                      std::size_t editsEnd, const std::vector<ByteRange>* spans) {
    if (spans == nullptr || spans->size() < 2) return {touchedStatements(upTo, from, editsEnd)};
    std::vector<ByteRange> touched;
    for (const ByteRange& span : *spans) {
        std::size_t start = std::max(from, stretchStartFor(analysis.words, span.begin));
        if (start <= firstSplitByte(upTo, TextForm::fileContents)) start = from;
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

template <class Edits>
std::optional<Refusal> refusalIn(const Analysis& analysis, const Edits& edits, StretchesInParts inParts,
                                 const std::vector<ByteRange>* spans = nullptr) {
    if (edits.empty()) return std::nullopt;
    const std::string_view text = analysis.text;
    const std::vector<AnalysedWord>& words = analysis.words;
    // Start where nothing waits for an operand: at the first word touched, or at the print or
    // exit before it.
    std::size_t from = edits.firstBegin();
    const bool pastTheWords = firstWordEndingFrom(words, from) == words.size() && (words.empty() || words.back().role != WordRole::statement);
    from = pastTheWords ? startPastTheWords(analysis, from) : stretchStartFor(words, from);
    if (from <= firstSplitByte(text, TextForm::fileContents)) from = 0;
    const std::size_t lead = from == 0 ? 0 : 1;
    // End after a word past the last edit where the run stands alike, looked for in steps that
    // double. An edit that can move where literals open and close (a quote or a backslash put
    // in or taken out, or a byte after a backslash) reaches as far as the literals stand
    // otherwise; one at the file's start (which may make a #! line) can change the rest of the
    // text: then the rest is analysed.
    std::size_t next = static_cast<std::size_t>(
        std::lower_bound(words.begin(), words.end(), edits.lastEnd(),
                         [](const AnalysedWord& w, std::size_t at) { return w.range.begin < at; }) -
        words.begin());
    // Past the words of a part of an analysis, a stretch ends with the part, where nothing waits
    // for an operand; it goes on to the text's end where the edits reach past the part, or the
    // run stands otherwise there with them.
    const std::size_t covered = std::min(analysis.coveredEnd, text.size());
    bool wholeRest = from == 0 || edits.lastEnd() > covered;
    if (wholeRest) {
        next = words.size();
    } else if (edits.moveLiterals(text)) {
        // Past the first semicolon after the edits that both texts read outside literals, every
        // byte is read alike: the stretch reaches the word after it.
        const std::size_t meet = literalsMeetAfter(text, from, edits);
        wholeRest = meet > covered;  // past a part of an analysis, the rest is read
        next = wholeRest ? words.size() : static_cast<std::size_t>(
            std::lower_bound(words.begin(), words.end(), meet,
                             [](const AnalysedWord& w, std::size_t at) { return w.range.begin < at; }) -
            words.begin());
    }
    for (std::size_t step = 1;; step *= 2) {
        const bool toTheEnd = next >= words.size();
        const bool toPartEnd = toTheEnd && !wholeRest && covered < text.size();
        const std::size_t to = !toTheEnd ? words[next].range.end : toPartEnd ? covered : text.size();
        const bool toTextEnd = toTheEnd && !toPartEnd;
        // Where the statements the edits touch lie, within the stretch: what the run does after
        // them must stay.
        const std::vector<ByteRange> touched =
            touchedByFixes(analysis, text.substr(0, to), from, edits.lastEnd(), spans);
        // A long stretch to the text's end is analysed in parts, with and without the edits: side
        // by side where a thread can be had, else holding the places of the errors and warnings
        // of the one before them.
        if (toTextEnd && to - from > inParts.longerThan) {
            // The stretch's own text from the file's start, or where a blank or a semicolon
            // before it reads as its lead.
            const bool inText = from == 0 || text[from - 1] == ' ' || text[from - 1] == ';';
            const std::string copied = inText ? std::string() : stretchOf(text, from, to);
            const std::string_view before = !inText ? std::string_view(copied) : text.substr(from - lead);
            const std::string after = edits.applyAt(before, from - lead);
            if (const std::optional<Refusal> open = openLiteralsOf(edits, text, after, from, lead, touched)) return open;
#if defined(VORN_SIDE_BY_SIDE)
            const std::optional<std::optional<Refusal>> sideBySide =
                SideBySideComparison<Edits>(edits, from, lead, touched).compare(before, after, edits, inParts.wordsPerPart);
            if (sideBySide) return *sideBySide;
#endif
            FindingComparison<Edits> comparison(edits, from, lead, touched);
            analyseInParts(before, [&](const Analysis& part) { comparison.takeWithout(part); }, inParts.wordsPerPart);
            comparison.sortWithout();
            analyseInParts(after, [&](const Analysis& part) { comparison.takeWith(part); }, inParts.wordsPerPart);
            return comparison.result(edits);
        }
        const std::string before = stretchOf(text, from, to);
        const std::string after = edits.applyAt(before, from - lead);
        if (const std::optional<Refusal> open = openLiteralsOf(edits, text, after, from, lead, touched)) return open;
        // A short stretch is analysed in the memory of the one before: a file has as many
        // fixes as traps. A long one in memory of its own, which it gives back.
        constexpr std::size_t short_ = 64 * 1024;
        scratch_local Analysis shortWithout;
        scratch_local Analysis shortWith;
        Analysis longWithout;
        Analysis longWith;
        Analysis& without = before.size() <= short_ ? shortWithout : longWithout;
        Analysis& with = after.size() <= short_ ? shortWith : longWith;
        analyse(before, without);
        analyse(after, with);
        if (!toTextEnd) {
            const Sync sync = syncOf(stateAtEnd(without), stateAtEnd(with));
            if (sync == Sync::lookToTheEnd || (toPartEnd && sync != Sync::alike)) {
                next = words.size();
                wholeRest = true;
                continue;
            }
            if (sync == Sync::lookFurther) {
                next += step;
                continue;
            }
        }
        FindingComparison<Edits> comparison(edits, from, lead, touched);  // made once, for the stretch the loop settles on
        comparison.takeWithout(without);
        comparison.sortWithout();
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
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        made.append(text.substr(at, edit.range.begin - at)).append(edit.replacement);
        at = edit.range.end;
    }
    made.append(text.substr(at));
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
        const Analysis analysis = analyse(text);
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

// A long text fixed piece by piece, each cut after a semicolon where no literal is open and
// read as the middle of a program (after a blank). A piece's fixes are kept where it still ends
// a statement, so that the pieces after it read as they did, or where the run now ends in it,
// and does not go on past where it ended. What follows the run's end never runs: no fix is
// evident there. CRLF line ends are made LF in every piece or in none, as in a text fixed
// whole: nothing is given when pieces disagree (the caller then fixes the text without them),
// which they cannot where that fix is not `wanted`; past the run's end they are made LF where
// the pieces up to it had them made. Their fix counts once, however many pieces make it.
std::optional<Fixed> fixedInPieces(std::string_view text, const std::function<bool(Code code)>& wanted, FixInPieces pieces) {
    const bool lineEndsWanted = !wanted || wanted(Code::carriageReturn);
    Fixed whole;
    std::string& fixed = whole.text;
    fixed.reserve(text.size() + text.size() / 32);
    bool lineEndsMade = false;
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
        if (kept) whole.fixes += fixedPiece.fixes - (given.lineEndsToFix && !end.lineEndsToFix ? 1 : 0);
        lineEndsMade = lineEndsMade || (lineEndsWanted && given.lineEndsToFix && !end.lineEndsToFix);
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
