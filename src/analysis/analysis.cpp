// The analysis: splits the raw text with the run's own splitter, follows print and exit as the
// interpreter does, classifying their operands with the run's own classifier, and finds the traps.
#include "analysis/analysis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "analysis/evidence.h"
#include "analysis/stretch.h"
#include "analysis/traps.h"
#include "analysis/utf8.h"
#include "operand_rule.h"
#include "parser/literal_state.h"
#include "parser/classifier.h"
#include "parser/sinks.h"
#include "parser/splitter.h"
#include "platform/memory.h"

namespace vorn {

namespace {

// Findings after a consequence's among which its cause is looked for.
constexpr std::size_t lookedAhead = 64;

// The order of findings, by their starts (a stable sort or a merge keeps the rest).
bool startsBefore(const Finding& a, const Finding& b) { return a.range.begin < b.range.begin; }

// The ASCII bytes that can make a trap: a tab, a quote, a vertical tab and a form feed (blanks
// that separate nothing). Every byte past ASCII can too.
constexpr std::array<char, 4> asciiTrapBytes = {'\t', '"', '\v', '\f'};

// Whether [range) of `text` holds a byte that can make a trap.
bool hasTrapByte(std::string_view text, ByteRange range) {
    for (std::size_t at = range.begin; at < range.end; ++at) {
        const char byte = text[at];
        if (static_cast<unsigned char>(byte) >= 0x80 || std::find(asciiTrapBytes.begin(), asciiTrapBytes.end(), byte) != asciiTrapBytes.end()) return true;
    }
    return false;
}

// Empties an analysis's lists, keeping their memory for what is analysed next.
void emptyLists(Analysis& analysis) {
    analysis.words.clear();
    analysis.statements.clear();
    analysis.findings.clear();
    analysis.toldWithCause.clear();
    analysis.effects.clear();
    analysis.cutWords.clear();
}

// How an analysis is handed on in parts.
struct PartPlan {
    const std::function<void(const Analysis&)>* take;
    std::size_t wordsPerPart;
};

// A sink of the splitter for the analysis's lesser passes (reading a run of no effect on, finding
// where the run ends), for which the splitter, a large template, is made once: each kind of sink
// would be a copy of it. A call a block costs them nothing; the pass over the words has its own.
class SplitListener {
public:
    static constexpr bool releasesCutWords = true;  // each keeps what it needs of a cut word

    virtual ~SplitListener() = default;
    virtual void take(const SplitBatch& batch) = 0;
    virtual void endText() = 0;
};

void splitFor(std::string_view text, TextForm form, SplitListener& listener) { split(text, form, listener); }

// Follows only the statements of a text, to the first exit the run is sure to take.
class ExitFinder final : public SplitListener {
public:
    void take(const SplitBatch& batch) override {
        if (end) return;
        const bool canReadAhead = batch.canReadAhead;
        batch.forEach([&](const SplitEvent& event) {
            if (end) return;
            if (event.endsStatement()) {
                machine_.endStatement();
                return;
            }
            const StatementMachine::Step step = stepOfWord(machine_, event, canReadAhead);
            if (step.role != WordRole::operand || step.statement != EXIT) return;
            char scratch[32];
            if (takeOperand(EXIT, classifyWord(event.word()), scratch).kind == OperandOutcome::exits) end = batch.endOf(event);
        });
    }
    void endText() override {}

    std::optional<std::size_t> end;  // just after that exit's operand

private:
    StatementMachine machine_;
};


// One pass of the splitter: each word is stored and followed as the interpreter follows it
// (the word after a print or exit is its operand, whatever it is; a print or exit that ends
// its statement does nothing), and the few words that can hold a trap are scanned while at
// hand. Then the traps of the text as a whole. Only codes and places are found here: a
// finding's message and fixes are made when asked for.
class Analyser {
public:
    // With `parts`, the analysis is handed on in parts as it goes (analyseInParts).
    Analyser(std::string_view text, Analysis& analysis, const PartPlan* parts = nullptr)
        : text_(text), searched_(text), analysis_(analysis), parts_(parts) {}
    // For a stretch of an edited text (analyseStretch).
    Analyser(std::string_view text, Analysis& stretch, const StretchPlan& plan)
        : text_(text), searched_(text), analysis_(stretch), parts_(nullptr), stretch_(&plan) {}

    // The splitter's sink for a stretch: the pass's own, through a type of its own. Sharing the
    // splitter made for whole texts made the compiler stop inlining the pass's appends to its
    // lists there, which cost a whole analysis 8 %.
    struct StretchSink {
        static constexpr bool releasesCutWords = true;
        Analyser& analyser;
        void take(const SplitBatch& batch) { analyser.take(batch); }
        void endText() { analyser.endText(); }
    };

    // The stretch from the plan's start up to where it stops, or to the text's end; gives where
    // it ends. It is split in stretches that end just after a semicolon, each twice the one
    // before, so that it reads about as far as it goes.
    std::size_t runStretch() {
        const StretchPlan& plan = *stretch_;
        analysis_.text = text_;
        analysis_.coveredEnd = text_.size();
        ended_ = plan.start.ended;
        lastWordEnd_ = plan.start.lastWordEnd;
        nextResumeAt_ = plan.start.from + analysis_.resumeSpacing;
        findMarks();
        if (plan.start.from == 0) findByteOrderMark();
        // At the text's start, a "#!" line is skipped as the run skips it.
        const std::size_t first = plan.start.from == 0 ? firstSplitByte(text_, TextForm::fileContents) : plan.start.from;
        for (std::size_t at = first, least = std::size_t{4096}; at < text_.size() && !stopped_; least *= 2) {
            const std::size_t to = stretchEndFrom(text_, at, least);
            stretchEndsText_ = to == text_.size() && !plan.textGoesOn;
            // The bytes that make traps are looked for no further than the stretch: the text
            // after it may be long, and the stretch short.
            searched_ = text_.substr(0, to);
            nextAscii_.fill(0);
            nextHigh_ = nextTrapByte_ = 0;
            StretchSink sink{*this};
            splitFrom(text_.substr(0, to), at, sink);
            at = to;
        }
        if (first >= text_.size()) {  // nothing after the start: the text ends there, unless it goes on
            stretchEndsText_ = !plan.textGoesOn;
            endText();
        }
        std::size_t end = text_.size();
        if (stopped_) {
            dropPastStop();
            end = kept_.end;
        }
        gatherFindings(end);
        linkConsequences();
        return end;
    }

    void run() {
        analysis_.text = text_;
        analysis_.coveredEnd = text_.size();
        reserveLists();
        nextAscii_.fill(firstSplitByte(text_, TextForm::fileContents));
        nextHigh_ = nextTrapByte_ = firstSplitByte(text_, TextForm::fileContents);
        findMarks();
        if (parts_) {
            // The text's findings go to the part where they start, so they are known first: the
            // carriage returns are counted up to where the run ends, found by a pass of its own.
            if (std::memchr(text_.data(), '\r', text_.size()) != nullptr) analysis_.reachableEnd = runEndIn(text_);
            findTextTraps();
        }
        split(text_, TextForm::fileContents, *this);
        if (parts_) {
            handOnPart(text_.size());
            return;
        }
        findTextTraps();
        gatherFindings(text_.size());
        linkConsequences();
    }

    // The splitter's sink, which keeps a copy of each word that line feeds cut. The pass's own:
    // made part of the splitter's loop, where a call a block or an event would cost a fifth of it.
    static constexpr bool releasesCutWords = true;
    [[gnu::always_inline]] void take(const SplitBatch& batch) {
        const bool canReadAhead = batch.canReadAhead;
        batch.forEach([&](const SplitEvent& event) {
            if (event.endsStatement()) {
                endStatement(batch.endOf(event));
            } else {
                addWord(event, {batch.beginOf(event), batch.endOf(event)}, batch.isCutWord(), canReadAhead);
            }
        });
    }
    void endText() {
        if (stretch_ && !stretchEndsText_) return;  // a stretch of the text, whose end is not the text's
        ending_ = true;
        if (statementOpen_) endStatement(lastWordEnd_);
        closeInertRun();
        if (ended_ && !stretch_) noteUnreachable();
        if (openLiteral_ && openLiteral_->word + 1 == analysis_.words.size()) noteUnterminated(openLiteral_->start);
    }

private:
    // Room for the words, statements, findings and effects of most texts, made once: growing
    // the lists would fault in twice the memory, and fresh memory is what costs most here.
    // Room that a text does not fill is never touched.
    void reserveLists() {
        const std::size_t words = parts_ ? std::min(text_.size() / 4, parts_->wordsPerPart) : text_.size() / 4;
        reserveRoom(analysis_.words, words);
        reserveRoom(analysis_.statements, words / 4);
        reserveRoom(analysis_.findings, words / 4);
        reserveRoom(analysis_.effects, words / 4);
    }
    template <class Item>
    static void reserveRoom(std::vector<Item>& list, std::size_t count) {
        if (list.capacity() >= count + 16) return;  // room an analysis before made
        list.reserve(count + 16);
        adviseHugePages(list.data(), list.capacity() * sizeof(Item));
    }

    // Stores the word; a reachable one is followed as the run follows it, and looked into for
    // traps while it is at hand.
    void addWord(const SplitEvent& event, ByteRange range, bool cut, bool canReadAhead) {
        std::vector<AnalysedWord>& words = analysis_.words;
        if (parts_ && ended_) {
            passWordAfterExit(range);
            return;
        }
        if (parts_ && quoteSinceBound_ && std::memchr(text_.data() + lastWordEnd_, '\n', range.begin - lastWordEnd_) != nullptr) {
            quoteSinceBound_ = false;  // a line feed bounds the quotes' pairing
        }
        if (!statementOpen_) {
            analysis_.statements.push_back({range, words.size(), 0});
            statementOpen_ = true;
        }
        AnalysedStatement& statement = analysis_.statements.back();
        ++statement.wordCount;
        statement.range.end = range.end;
        std::string_view bytes = event.word();
        // A cut word's bytes live in the splitter only while it runs: keep a copy.
        if (cut) bytes = analysis_.cutWords.emplace_back(Analysis::CutWord{range.begin, std::string(bytes)}).bytes;
        const std::size_t index = words.size();
        AnalysedWord& word = words.emplace_back(AnalysedWord{range, WordRole::inert, !ended_, cut});
        if (!ended_) {
            followWord(word, index, event, bytes, canReadAhead);
            // Only a word with a tab, a quote or a byte past ASCII, or one that line feeds cut,
            // can hold a trap.
            if (cut || holdsTrapByte(range)) findTrapsIn(index);
        }
        lastWordEnd_ = range.end;
        // A statement that runs on past twice a part's size (a program without semicolons) is cut
        // after a word where nothing waits, unless the word holds a literal open to the end.
        if (parts_ && words.size() >= 2 * parts_->wordsPerPart && mayCutAfterWord(index)) cutAfter(range.end);
    }

    // Whether a long statement may be cut after the word at `index`: nothing waits, the word holds
    // no literal open to the end, and no lookalike quote stands since the last quote or line feed
    // (a statement's words are read on together: the check of a fix in them reads past the cut).
    bool mayCutAfterWord(std::size_t index) const {
        return !machine_.waiting() && !(openLiteral_ && openLiteral_->word == index) && !quoteSinceBound_;
    }

    // Whether a lookalike quote before `end` may pair with one after it, as the findings pair
    // them or a quote's fix reaches its partner (forward or back on its line, as far as a quote):
    // one stands since the last quote or line feed, no line feed follows the last word before
    // `end`, and another stands after `end` before the next quote or line feed.
    bool quoteMayPairPast(std::size_t end) {
        if (!quoteSinceBound_ || std::memchr(text_.data() + lastWordEnd_, '\n', end - lastWordEnd_) != nullptr) return false;
        if (end > nextStop_.at || end < nextStop_.from) nextStop_ = stopFrom(end);
        return nextStop_.isQuote;
    }

    // The first lookalike quote, quote or line feed at or after `from`.
    struct Stop {
        std::size_t from = 1;
        std::size_t at = 0;
        bool isQuote = false;
    };
    Stop stopFrom(std::size_t from) const {
        for (std::size_t at = from; at < text_.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text_[at]);
            if (byte == '\n' || byte == '"') return {from, at, false};
            if (byte < 0xC0) continue;
            const DecodedChar decoded = decodeUtf8(text_, at);
            const Lookalike* lookalike = decoded.valid ? lookalikeOf(decoded.code) : nullptr;
            if (lookalike != nullptr && lookalike->kind == LookalikeKind::quote) return {from, at, true};
        }
        return {from, text_.size(), false};
    }

    // Follows the lookalike quotes of the word at `range` and the quotes and line feeds that
    // bound their pairing.
    void followQuotes(ByteRange range) {
        auto quote = traps_.lookalikeQuotes.begin();
        for (std::size_t at = range.begin; at < range.end; ++at) {
            if (text_[at] == '\n' || text_[at] == '"') quoteSinceBound_ = false;
            if (quote != traps_.lookalikeQuotes.end() && *quote == at) {
                quoteSinceBound_ = true;
                ++quote;
            }
        }
    }

    // Past the exit that ends the run a part keeps only where the words after it lie.
    [[gnu::noinline]] void passWordAfterExit(ByteRange range) {
        if (!wordAfterExit_) wordAfterExit_ = range.begin;
        lastWordEnd_ = range.end;
    }

    // Only an operand is classified here: whether a word is print or exit is told from its
    // bytes, and an editor asks for the classes of the few words it shows.
    void followWord(AnalysedWord& word, std::size_t index, const SplitEvent& event, std::string_view bytes, bool canReadAhead) {
        const ByteRange range = word.range;
        const StatementMachine::Step step = stepOfWord(machine_, event, canReadAhead);
        word.role = step.role;
        switch (step.role) {
            case WordRole::operand:
                closeInertRun();
                if (takeOperandAt(step.statement, index, bytes, classifyWord(bytes))) {
                    ended_ = true;
                    analysis_.reachableEnd = range.end;
                }
                break;
            case WordRole::statement:
                closeInertRun();
                keywordWord_ = index;
                break;
            case WordRole::inert:
                if (!inert_.open) inert_ = {true, false, range.begin, 0};
                ++inert_.count;
                break;
        }
    }

    void endStatement(std::size_t semicolonEnd) {
        if (parts_ && ended_) return;
        std::vector<AnalysedStatement>& statements = analysis_.statements;
        if (!statementOpen_) statements.push_back({{semicolonEnd - 1, semicolonEnd}, analysis_.words.size(), 0});
        statements.back().range.end = std::max(statements.back().range.end, semicolonEnd);
        statementOpen_ = false;
        if (machine_.endStatement()) {
            analysis_.findings.push_back({Code::missingValue, Severity::warning, Finding::Recipe::endsWithoutValue, false,
                                          analysis_.words[keywordWord_].range, 0});
        }
        if ((semicolonEnd >= nextResumeAt_ || (stretch_ && semicolonEnd >= stretch_->stopFrom)) && !stopped_ && !ending_) {
            considerResumePoint(semicolonEnd);
        }
        if (parts_ && analysis_.words.size() >= parts_->wordsPerPart && !quoteMayPairPast(semicolonEnd)) cutAfter(semicolonEnd);
    }

    // A statement's end where the analysis could start again, the place of a resume point if one
    // is due; in a stretch past the edit, where the analysis before it stands in the same state,
    // the stretch stops. Out of the pass's loop: in a whole analysis it comes once in 4 KiB.
    [[gnu::noinline]] void considerResumePoint(std::size_t end) {
        if (!ended_ && ((inert_.open && analysis_.resumeFor == Analysis::ResumeFor::edits) || quoteWaits(end))) return;
        if (stretch_ && end >= stretch_->stopFrom && stretch_->sameStateAt(end, analysis_, ended_)) {
            stopAt(end);
            return;
        }
        if (end < nextResumeAt_) return;
        analysis_.resumePoints.push_back(end);
        nextResumeAt_ = end + analysis_.resumeSpacing;
    }

    // Whether a lookalike quote found before `end` may pair with one after it: one waits for its
    // partner, and no quote or line feed stands between it and `end`. The bytes are searched once.
    bool quoteWaits(std::size_t end) {
        if (!quoteWaitsFrom_) return false;
        const std::string_view between = text_.substr(*quoteWaitsFrom_, end - *quoteWaitsFrom_);
        if (between.find_first_of("\"\n") != std::string_view::npos) {
            quoteWaitsFrom_.reset();
            return false;
        }
        quoteWaitsFrom_ = end;
        return true;
    }

    // What the stretch holds when it stops: the analyser reads on to the end of the stretch the
    // splitter was given, and what it takes past `end` is dropped.
    void stopAt(std::size_t end) {
        stopped_ = true;
        const ListCounts counts{analysis_.words.size(),   analysis_.statements.size(), analysis_.effects.size(),
                                analysis_.findings.size(), analysis_.cutWords.size(),   analysis_.resumePoints.size()};
        kept_ = {end, counts, analysis_.exitStatus, analysis_.reachableEnd};
    }
    void dropPastStop() {
        analysis_.words.resize(kept_.counts.words);
        analysis_.statements.resize(kept_.counts.statements);
        analysis_.effects.resize(kept_.counts.effects);
        analysis_.findings.resize(kept_.counts.findings);
        analysis_.cutWords.resize(kept_.counts.cutWords);
        analysis_.resumePoints.resize(kept_.counts.resumePoints);
        analysis_.exitStatus = kept_.exitStatus;
        analysis_.reachableEnd = kept_.reachableEnd;
        std::erase_if(wordFindings_, [this](const Finding& finding) { return finding.range.begin >= kept_.end; });
    }

    // The run of words of no effect that is open, if one is, ends with the last word taken.
    void closeInertRun() {
        if (!inert_.open) return;
        inert_.open = false;
        if (inert_.told) return;  // a part before this one holds its finding
        analysis_.findings.push_back(inertRunFinding(lastWordEnd_, inert_.count));
    }
    Finding inertRunFinding(std::size_t end, std::size_t count) const {
        return {Code::noEffect, Severity::hint, Finding::Recipe::inertRun, true, {inert_.begin, end}, count};
    }

    // The operand at `index` of a pending print or exit, taken by the rule the run follows;
    // answers whether the run ends there.
    bool takeOperandAt(keywords statement, std::size_t index, std::string_view bytes, const TokenView& token) {
        const ByteRange range = analysis_.words[index].range;
        const Finding::Recipe recipe = statement == PRINT ? Finding::Recipe::operandOfPrint : Finding::Recipe::operandOfExit;
        const auto note = [&](Code code, Severity severity) {
            analysis_.findings.push_back({code, severity, recipe, false, range, 0});
        };
        char scratch[32];
        const OperandOutcome outcome = vorn::takeOperand(statement, token, scratch);
        if (outcome.kind != OperandOutcome::fails && isPartialNumber(bytes, token.type)) note(Code::partialNumber, Severity::warning);
        switch (outcome.kind) {
            case OperandOutcome::fails:
                note(outcome.notAValue ? Code::missingValue : Code::unsupportedValue, Severity::error);
                analysis_.effects.push_back({Effect::error, statement, 0, index});
                return false;
            case OperandOutcome::prints:
                analysis_.effects.push_back({Effect::printed, statement, 0, index});
                return false;
            case OperandOutcome::exits:
                if (outcome.status < 0 || outcome.status > 255) note(Code::exitStatusRange, Severity::warning);
                analysis_.effects.push_back({Effect::exit, statement, outcome.status, index});
                analysis_.exitStatus = outcome.status;
                return true;
        }
        return false;
    }

    // The words after the exit that ends the run.
    void noteUnreachable() {
        const std::size_t operand = analysis_.effects.back().word;
        if (!parts_) {
            if (const std::optional<Finding> unreachable = unreachableFinding(analysis_.words, operand)) analysis_.findings.push_back(*unreachable);
            return;
        }
        // A part keeps no words past the exit: where they lie is kept instead.
        if (!wordAfterExit_) return;
        analysis_.findings.push_back({Code::unreachable, Severity::hint, Finding::Recipe::unreachable, true,
                                      {*wordAfterExit_, lastWordEnd_}, operand});
    }

    // Traps of the text as a whole: a byte-order mark, carriage returns.
    void findTextTraps() {
        findByteOrderMark();
        const ByteRange read = runsReturnsIn(text_, analysis_.reachableEnd);
        if (const std::optional<Finding> returns = carriageReturnsFinding(text_, read.begin, read.end)) {
            analysis_.firstReturn = returns->range.begin;
            textFindings_.push_back(*returns);
        }
    }

    void findByteOrderMark() {
        if (marks_.end > marks_.begin) {
            textFindings_.push_back({Code::byteOrderMark, Severity::warning, Finding::Recipe::byteOrderMark, false, marks_, 0});
        }
    }

    // Byte-order marks at the file's start, or right after a "#!" line: either way the first
    // word holds them. Marks one after another (files joined, or saved twice) are one finding.
    void findMarks() {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        const std::size_t mark = text_.starts_with(byteOrderMark) ? 0 : firstSplitByte(text_, TextForm::fileContents);
        std::size_t end = mark;
        while (text_.substr(end).starts_with(byteOrderMark)) end += byteOrderMark.size();
        marks_ = {mark, end};
    }

    // Whether [range) holds a byte that can make a trap (hasTrapByte). The next of each kind in
    // the text is known, and looked for again once the words pass it, so the text is searched
    // once; and so is the first of them all, so that a word before it costs one comparison.
    bool holdsTrapByte(ByteRange range) {
        if (nextTrapByte_ >= range.begin) return nextTrapByte_ < range.end;
        if (nextHigh_ < range.begin) nextHigh_ = nextHighByte(searched_, range.begin);
        nextTrapByte_ = nextHigh_;
        for (std::size_t kind = 0; kind < asciiTrapBytes.size(); ++kind) {
            nextTrapByte_ = std::min(nextTrapByte_, nextAt(nextAscii_[kind], asciiTrapBytes[kind], range.begin));
        }
        return nextTrapByte_ < range.end;
    }
    std::size_t nextAt(std::size_t& next, char byte, std::size_t from) const {
        if (next < from) {
            const void* hit = std::memchr(searched_.data() + from, byte, searched_.size() - from);
            next = hit == nullptr ? searched_.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - searched_.data());
        }
        return next;
    }

    // Traps inside a word: tabs, line feeds that join words or vanish from literals, and a
    // literal still open at its end, which is the text's end when it is the last word.
    // Out of the pass's loop: few words hold a trap.
    [[gnu::noinline]] void findTrapsIn(std::size_t index) {
        const ByteRange range = analysis_.words[index].range;
        const std::size_t firstFound = wordFindings_.size();
        trapsOfWord(range, index, wordFindings_);
        if (traps_.openLiteral) openLiteral_ = OpenLiteral{index, *traps_.openLiteral};
        // Where parts are cut, the quotes that may still pair are followed.
        if (parts_ && (quoteSinceBound_ || !traps_.lookalikeQuotes.empty())) followQuotes(range);
        if (!traps_.lookalikeQuotes.empty()) followQuotePairs(firstFound);
    }
    // Pairs the lookalike quotes of the findings from `first` on, as pairLookalikeQuotes pairs
    // them: a quote takes the one that waits, unless a quote or a line feed stands between them,
    // and else waits itself. The word's findings come in order of their places.
    void followQuotePairs(std::size_t first) {
        for (std::size_t i = first; i < wordFindings_.size(); ++i) {
            const Finding& finding = wordFindings_[i];
            if (!isQuoteFinding(finding)) continue;
            const bool pairs = quoteWaitsFrom_ && text_.substr(*quoteWaitsFrom_, finding.range.begin - *quoteWaitsFrom_)
                                                          .find_first_of("\"\n") == std::string_view::npos;
            if (pairs) {
                quoteWaitsFrom_.reset();
            } else {
                quoteWaitsFrom_ = finding.range.end;
            }
        }
    }
    // The findings of the traps in the word at `range`, whose index is `index`, added to `found`.
    void trapsOfWord(ByteRange range, std::size_t index, std::vector<Finding>& found) {
        scanWord(text_, range, traps_);
        const auto note = [&](Code code, ByteRange at) {
            found.push_back({code, infoOf(code).severity, Finding::Recipe::wordTrap, false, at, index});
        };
        for (const std::size_t at : traps_.lineBreaks) note(Code::literalLineBreak, {at, at + 1});
        if (!traps_.joins.empty()) note(Code::joinedWords, range);
        const std::size_t told = std::min(traps_.characters.size(), charactersToldAWord);
        for (std::size_t i = 0; i < told; ++i) {
            const WordTraps::Character& character = traps_.characters[i];
            // The last told reaches over the rest, which it stands for.
            const WordTraps::Character& last = i + 1 == told ? traps_.characters.back() : character;
            const LookalikeKind kind = character.lookalike->kind;
            // The marks at the file's start are the byte-order-mark warning's.
            if (kind == LookalikeKind::invisible && character.at >= marks_.begin && character.at < marks_.end) continue;
            note(kind == LookalikeKind::direction   ? Code::directionControl
                 : kind == LookalikeKind::invisible || kind == LookalikeKind::variation ? Code::invisible
                                                                                        : Code::lookalike,
                 {character.at, last.at + last.length});
        }
        if (traps_.codeLookalike) note(Code::lookalike, range);
        if (traps_.markedKeyword) note(Code::markedKeyword, range);
        if (!traps_.tabs.empty() || !traps_.shieldedTabs.empty()) {
            const std::size_t tab = std::min(traps_.tabs.empty() ? range.end : traps_.tabs.front(),
                                             traps_.shieldedTabs.empty() ? range.end : traps_.shieldedTabs.front());
            note(Code::tabInWord, {tab, tab + 1});
        }
    }

    void noteUnterminated(std::size_t literalStart) {
        wordFindings_.push_back({Code::unterminatedLiteral, Severity::warning, Finding::Recipe::openLiteral, false,
                                 {literalStart, text_.size()}, 0});
    }

    // A pair of lookalike quotes is one finding, from the first to the second, whose fix mends
    // both: each quote pairs with the next, unless a quote or a line feed stands between them.
    // `found` is in the order of the starts, and stays so.
    void pairLookalikeQuotes(std::vector<Finding>& found) const {
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::size_t open = none;  // the kept finding of a quote that waits for its partner
        std::size_t kept = 0;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Finding finding = found[i];
            if (isQuoteFinding(finding)) {
                const std::size_t between = open != none ? found[open].range.end : finding.range.begin;
                const std::string_view gap = text_.substr(between, finding.range.begin - between);
                if (open != none && gap.find_first_of("\"\n") == std::string_view::npos) {
                    found[open].range.end = finding.range.end;
                    open = none;
                    continue;
                }
                open = kept;
            }
            found[kept++] = finding;
        }
        found.resize(kept);
    }
    // A finding of one lookalike quote, not yet paired.
    bool isQuoteFinding(const Finding& finding) const {
        if (finding.code != Code::lookalike || finding.recipe != Finding::Recipe::wordTrap) return false;
        const DecodedChar decoded = decodeUtf8(text_, finding.range.begin);
        const Lookalike* lookalike = decoded.valid ? lookalikeOf(decoded.code) : nullptr;
        return lookalike != nullptr && lookalike->kind == LookalikeKind::quote && finding.range.end == finding.range.begin + decoded.length;
    }

    // The text's and the words' findings merged into the pass's, in the order of their starts
    // and among equals as the lists' comment says. The words' alone may be out of order.
    // Only the text's findings that start before `end` are taken: the rest are a later part's.
    void gatherFindings(std::size_t end) {
        std::stable_sort(wordFindings_.begin(), wordFindings_.end(), startsBefore);
        pairLookalikeQuotes(wordFindings_);
        const auto textFrom = textFindings_.begin() + static_cast<std::ptrdiff_t>(textTaken_);
        const auto textTo = std::partition_point(textFrom, textFindings_.end(), [end](const Finding& f) { return f.range.begin < end; });
        textTaken_ = static_cast<std::size_t>(textTo - textFindings_.begin());
        std::vector<Finding> others;
        others.reserve(static_cast<std::size_t>(textTo - textFrom) + wordFindings_.size());
        std::merge(textFrom, textTo, wordFindings_.begin(), wordFindings_.end(), std::back_inserter(others), startsBefore);
        // Before the others that start with it come the run's, not the runs of no effect.
        const auto comesFirst = [](const Finding& fromOthers, const Finding& fromPass) {
            if (fromOthers.range.begin != fromPass.range.begin) return fromOthers.range.begin < fromPass.range.begin;
            return fromPass.recipe == Finding::Recipe::inertRun;
        };
        // Merged in place from the back, into room the list mostly has already.
        std::vector<Finding>& all = analysis_.findings;
        std::size_t fromPass = all.size();
        std::size_t fromOthers = others.size();
        all.resize(all.size() + others.size());
        for (std::size_t to = all.size(); fromOthers > 0;) {
            if (fromPass > 0 && comesFirst(others[fromOthers - 1], all[fromPass - 1])) {
                all[--to] = all[--fromPass];
            } else {
                all[--to] = others[--fromOthers];
            }
        }
    }

    // Each consequence finding whose range meets that of a cause of it: the cause that starts
    // last before it, or else one of the next few that start inside it. A consequence whose
    // cause would come before the last one linked stays on its own, so that the links keep the
    // order of the causes.
    void linkConsequences() {
        const std::vector<Finding>& all = analysis_.findings;
        const auto meet = [](ByteRange a, ByteRange b) { return a.begin < b.end && b.begin < a.end; };
        std::optional<std::size_t> causeBefore;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Finding& finding = all[i];
            if (isCause(finding.code)) {
                causeBefore = i;
                continue;
            }
            std::optional<std::size_t> cause;
            if (causeBefore && isConsequenceOf(finding.code, all[*causeBefore].code) &&
                meet(all[*causeBefore].range, finding.range)) {
                cause = causeBefore;
            }
            for (std::size_t j = i + 1; !cause && j < all.size() && j <= i + lookedAhead && all[j].range.begin < finding.range.end; ++j) {
                if (isConsequenceOf(finding.code, all[j].code) && meet(all[j].range, finding.range)) cause = j;
            }
            if (!cause) continue;
            std::vector<ToldWithCause>& links = analysis_.toldWithCause;
            if (links.empty() || links.back().cause <= *cause) links.push_back({i, *cause});
        }
    }

    // Hands on the part that ends at `end`, just after a semicolon or a word, and starts the next
    // one empty. A run of no effect open there is told in this part, where its finding starts; a
    // part goes on instead where a cause further on might hold that finding.
    // Out of line: once a part is full, the pass over the words calls it at each statement's end.
    [[gnu::noinline]] void cutAfter(std::size_t end) {
        if (ending_ || ended_ || end < nextCutAt_) return;
        if (inert_.open && !inert_.told && !tellInertRunAt(end)) return;
        handOnPart(end);
    }

    void handOnPart(std::size_t end) {
        statementOpen_ = false;  // a statement cut after a word goes on as one of the next part
        gatherFindings(end);
        linkConsequences();
        analysis_.coveredEnd = end;
        (*parts_->take)(analysis_);
        emptyLists(analysis_);
        // The next part's checks of fixes may start before its first resume point.
        std::vector<std::size_t>& points = analysis_.resumePoints;
        if (points.size() > 1) points.erase(points.begin(), points.end() - 1);
        wordFindings_.clear();
        openLiteral_.reset();
    }

    // Tells the open run of words of no effect in the part that ends at `end`, its extent read
    // on from there; false where a cause past `end` may be the one it is told inside: the cause
    // is looked for, as linkConsequences does, among the lookedAhead findings after the run's.
    bool tellInertRunAt(std::size_t end) {
        std::size_t after = 0;  // the part's findings after the run's, and whether one is a cause of it
        bool causeAfter = false;
        // A lookalike quote's finding is not counted: paired with one before the run, it starts
        // there, and counting too few only reads further.
        const auto count = [&](const Finding& finding) {
            if (finding.range.begin <= inert_.begin || finding.range.begin >= end || isQuoteFinding(finding)) return;
            ++after;
            causeAfter = causeAfter || isConsequenceOf(Code::noEffect, finding.code);
        };
        for (const Finding& finding : wordFindings_) count(finding);
        for (std::size_t i = textTaken_; i < textFindings_.size(); ++i) count(textFindings_[i]);
        const std::size_t wanted = causeAfter || after >= lookedAhead ? 0 : lookedAhead - after;
        const RunAhead ahead = readRunOn(end, wanted);
        if (ahead.causeAt) {
            nextCutAt_ = *ahead.causeAt + 1;
            return false;
        }
        analysis_.findings.push_back(inertRunFinding(ahead.words == 0 ? lastWordEnd_ : ahead.end, inert_.count + ahead.words));
        inert_.told = true;
        return true;
    }

    // What lies past a part's end in the run of no effect open there: its words, where the last
    // one ends, and where the first cause among the first `wanted` findings in it starts.
    struct RunAhead {
        std::size_t words = 0;
        std::size_t end = 0;
        std::optional<std::size_t> causeAt;
    };

    // The splitter's sink for the reading on: the words up to the first print or exit, and the
    // findings of their traps while fewer than `wanted` are found.
    class RunReader final : public SplitListener {
    public:
        RunReader(Analyser& analyser, std::size_t wanted) : analyser_(analyser), wanted_(wanted) {}

        void take(const SplitBatch& batch) override {
            if (done_) return;
            const bool canReadAhead = batch.canReadAhead;
            batch.forEach([&](const SplitEvent& event) {
                if (done_ || event.endsStatement()) return;
                if (isStatementWord(event, canReadAhead)) {
                    done_ = true;
                    return;
                }
                const ByteRange range{base + batch.beginOf(event), base + batch.endOf(event)};
                ++ahead.words;
                ahead.end = range.end;
                if (found.size() >= wanted_) return;
                lastOpenLiteral.reset();
                if (batch.isCutWord() || hasTrapByte(analyser_.text_, range)) {
                    const std::size_t first = found.size();
                    analyser_.trapsOfWord(range, 0, found);
                    std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(first), found.end(), startsBefore);
                    lastOpenLiteral = analyser_.traps_.openLiteral;
                }
                scannedTo = range.end;
            });
        }
        void endText() override {}
        bool done() const { return done_; }

        std::size_t base = 0;  // where the stretch split starts in the text
        RunAhead ahead;
        std::vector<Finding> found;                  // of the words' traps, in order
        std::size_t scannedTo = 0;                   // the words' findings are all found before here
        std::optional<std::size_t> lastOpenLiteral;  // in the last word looked into, if it holds one open

    private:
        Analyser& analyser_;
        std::size_t wanted_;
        bool done_ = false;
    };

    RunAhead readRunOn(std::size_t from, std::size_t wanted) {
        RunReader reader(*this, wanted);
        // Stretches that end just after a semicolon outside literals, each twice the one
        // before: the splitter starts each as the middle of a program, and reads no further
        // than the run goes.
        for (std::size_t at = from, least = 4096; at < text_.size() && !reader.done(); least *= 2) {
            const std::size_t to = stretchEndFrom(text_, at, least);
            reader.base = at;
            splitFor(text_.substr(at, to - at), TextForm::fileRest, reader);
            at = to;
        }
        std::vector<Finding> told = std::move(reader.found);
        // The text's findings in the run, and an open literal at its end if the run reaches the
        // last word, fall among the words' by their starts.
        const std::size_t to = reader.done() ? reader.ahead.end : text_.size();
        if (!reader.done() && reader.lastOpenLiteral && reader.scannedTo == reader.ahead.end) {
            told.push_back({Code::unterminatedLiteral, Severity::warning, Finding::Recipe::openLiteral, false,
                            {*reader.lastOpenLiteral, text_.size()}, 0});
        }
        std::vector<Finding> all;
        std::copy_if(textFindings_.begin() + static_cast<std::ptrdiff_t>(textTaken_), textFindings_.end(), std::back_inserter(all),
                     [&](const Finding& f) { return f.range.begin >= from && f.range.begin < std::min(to, reader.scannedTo); });
        std::vector<Finding> merged;
        std::merge(all.begin(), all.end(), told.begin(), told.end(), std::back_inserter(merged), startsBefore);
        RunAhead ahead = reader.ahead;
        for (std::size_t i = 0; i < merged.size() && i < wanted; ++i) {
            if (merged[i].range.begin < to && isConsequenceOf(Code::noEffect, merged[i].code)) {
                ahead.causeAt = merged[i].range.begin;
                break;
            }
        }
        return ahead;
    }

    std::string_view text_;
    std::string_view searched_;  // the text up to where the bytes that make traps are looked for
    Analysis& analysis_;
    // Findings go to the analysis's list as the pass finds them, in the order of their starts:
    // those of the run, and the runs of words of no effect, which never start together, since
    // they are of different words. The text's and the words' are merged into it at the end:
    // among findings that start together, the run's come first, then the text's, the words',
    // and last the runs of no effect.
    std::vector<Finding> textFindings_;
    std::vector<Finding> wordFindings_;
    bool statementOpen_ = false;
    StatementMachine machine_;
    std::size_t keywordWord_ = 0;  // the print or exit that waits
    // The open run of words of no effect; `told` once a part has its finding.
    struct InertRun {
        bool open = false;
        bool told = false;
        std::size_t begin = 0;
        std::size_t count = 0;
    } inert_;
    std::size_t lastWordEnd_ = 0;                // of the last word taken
    std::optional<std::size_t> wordAfterExit_;   // in parts, the first word after the run's end
    const PartPlan* parts_;
    std::size_t textTaken_ = 0;   // the text's findings that parts before this one hold
    std::size_t nextCutAt_ = 0;   // after a cut put off: the end a part must reach first
    bool ending_ = false;         // the text's end is being taken: no cut now
    // In parts, whether a lookalike quote stands since the last quote or line feed, and where
    // the next lookalike quote, quote or line feed after a cut looked at stands.
    bool quoteSinceBound_ = false;
    Stop nextStop_;
    // For a stretch of an edited text: its plan, whether the splitter's stretch ends the text,
    // and once it stops, where and what it holds there.
    const StretchPlan* stretch_ = nullptr;
    bool stretchEndsText_ = false;
    bool stopped_ = false;
    struct Kept {
        std::size_t end = 0;
        ListCounts counts;
        std::optional<int> exitStatus;
        std::size_t reachableEnd = 0;
    } kept_;
    std::size_t nextResumeAt_ = analysis_.resumeSpacing;  // the place the next resume point is due from
    std::optional<std::size_t> quoteWaitsFrom_;  // where the search for a bound of a lookalike quote goes on
    bool ended_ = false;          // an exit ended the run: the words after it are only stored
    std::array<std::size_t, asciiTrapBytes.size()> nextAscii_{};  // the first of each from the word looked at on
    std::size_t nextTrapByte_ = 0;  // the first of them all
    std::size_t nextHigh_ = 0;    // the first byte past ASCII from there on
    ByteRange marks_;             // the byte-order marks at the start, if any
    struct OpenLiteral {
        std::size_t word;
        std::size_t start;
    };
    std::optional<OpenLiteral> openLiteral_;  // in the last word looked at for traps
    WordTraps traps_;                         // of the word looked at
};

}  // namespace

std::size_t runEndIn(std::string_view text) {
    ExitFinder finder;
    splitFor(text, TextForm::fileContents, finder);
    return finder.end.value_or(static_cast<std::size_t>(-1));
}

ByteRange runsReturnsIn(std::string_view text, std::size_t reachableEnd) {
    return {firstSplitByte(text, TextForm::fileContents), std::min(text.size(), reachableEnd)};
}

std::optional<Finding> carriageReturnsFinding(std::string_view text, std::size_t from, std::size_t to) {
    if (to <= from) return std::nullopt;
    const std::string_view scanned = text.substr(from, to - from);
    const std::size_t at = scanned.find('\r');
    if (at == std::string_view::npos) return std::nullopt;
    const auto count = static_cast<std::size_t>(std::count(scanned.begin() + static_cast<std::ptrdiff_t>(at), scanned.end(), '\r'));
    return Finding{Code::carriageReturn, Severity::warning, Finding::Recipe::carriageReturns, false, {from + at, from + at + 1}, count};
}

std::optional<Finding> unreachableFinding(const std::vector<AnalysedWord>& words, std::size_t operand) {
    if (operand + 1 >= words.size()) return std::nullopt;
    return Finding{Code::unreachable, Severity::hint, Finding::Recipe::unreachable, true,
                   {words[operand + 1].range.begin, words.back().range.end}, operand};
}

bool textFindingGoesBefore(const Finding& ofTheText, const Finding& other) {
    if (other.range.begin != ofTheText.range.begin) return ofTheText.range.begin < other.range.begin;
    const Finding::Recipe recipe = other.recipe;
    const bool ofTheRun = recipe == Finding::Recipe::endsWithoutValue || recipe == Finding::Recipe::operandOfPrint ||
                          recipe == Finding::Recipe::operandOfExit || recipe == Finding::Recipe::unreachable;
    return !ofTheRun;
}

std::size_t placeOfTextFinding(const std::vector<Finding>& findings, const Finding& finding) {
    const auto at = std::partition_point(findings.begin(), findings.end(),
                                         [&](const Finding& f) { return !textFindingGoesBefore(finding, f); });
    return static_cast<std::size_t>(at - findings.begin());
}

std::size_t analyseStretch(std::string_view text, const StretchPlan& plan, Analysis& stretch) {
    emptyLists(stretch);
    stretch.resumePoints.clear();
    stretch.exitStatus.reset();
    stretch.reachableEnd = static_cast<std::size_t>(-1);
    return Analyser(text, stretch, plan).runStretch();
}

void analyseInParts(std::string_view fileContents, const std::function<void(const Analysis& part)>& take,
                    std::size_t wordsPerPart) {
    Analysis part;
    part.resumeFor = Analysis::ResumeFor::checks;  // for the checks of its fixes
    const PartPlan plan{&take, std::max<std::size_t>(wordsPerPart, 1)};
    Analyser(fileContents, part, &plan).run();
}

std::size_t stretchEndFrom(std::string_view text, std::size_t from, std::size_t least) {
    LiteralState state;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (!state.escaped) {  // the bytes that change nothing are passed over
            while (at < text.size() && !LiteralState::mayAct(text[at])) ++at;
            if (at == text.size()) break;
        }
        if (state.endsStatement(text[at]) && at + 1 - from >= least) return at + 1;
    }
    return text.size();
}

Analysis analyse(std::string_view fileContents) {
    Analysis analysis;
    Analyser(fileContents, analysis).run();
    return analysis;
}

void analyse(std::string_view fileContents, Analysis& analysis) {
    emptyLists(analysis);
    analysis.resumePoints.clear();
    analysis.firstReturn.reset();
    analysis.lineEnds.reset();
    analysis.exitStatus.reset();
    analysis.reachableEnd = static_cast<std::size_t>(-1);
    Analyser(fileContents, analysis).run();
}

std::string Analysis::lineOf(const Effect& effect) const {
    if (effect.kind == Effect::exit) return {};
    char scratch[32];
    const OperandOutcome outcome = takeOperand(effect.statement, tokenOf(words[effect.word]), scratch);
    return effect.kind == Effect::error ? std::string("Error: ").append(outcome.text) : std::string(outcome.text);
}

std::string_view Analysis::bytesOf(const AnalysedWord& word) const {
    if (!word.cut) return text.substr(word.range.begin, word.range.end - word.range.begin);
    const auto found = std::lower_bound(cutWords.begin(), cutWords.end(), word.range.begin,
                                        [](const CutWord& cutWord, std::size_t begin) { return cutWord.begin < begin; });
    return found->bytes;
}

TokenView Analysis::tokenOf(const AnalysedWord& word) const { return classifyWord(bytesOf(word)); }

bool Analysis::inLiteralAt(std::size_t offset) const {
    const auto word = std::lower_bound(words.begin(), words.end(), offset,
                                       [](const AnalysedWord& w, std::size_t at) { return w.range.end < at; });
    if (word == words.end() || word->range.begin >= offset) return false;
    LiteralState state;
    for (std::size_t at = word->range.begin; at < offset && at < text.size(); ++at) {
        if (text[at] != '\n') state.take(text[at]);
    }
    return state.inString;
}

WordClass wordClassOf(const TokenView& token) {
    switch (token.keyword) {
        case VALUE:
            if (token.type == INT || token.type == DEC) return WordClass::number;
            if (token.type == BOOL) return WordClass::boolean;
            return WordClass::string;
        case PRINT: case EXIT: case FUN: case RETURN: case TYPE_INT:
            return WordClass::keyword;
        default:
            return WordClass::punctuation;
    }
}

std::optional<std::string> printedValue(const TokenView& token) {
    if (token.keyword != VALUE) return std::nullopt;
    char scratch[32];
    const std::optional<std::string_view> text = printedText(token, scratch);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string_view severityName(Severity severity) {
    switch (severity) {
        case Severity::error: return "error";
        case Severity::warning: return "warning";
        case Severity::hint: return "hint";
    }
    return "hint";
}

}  // namespace vorn
