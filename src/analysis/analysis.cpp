// The analysis: splits the raw text with the run's own splitter, follows print and exit as the
// interpreter does, classifying their operands with the run's own classifier, and finds the traps.
#include "analysis/analysis.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "analysis/traps.h"
#include "operand_rule.h"
#include "parser/literal_state.h"
#include "parser/classifier.h"
#include "parser/sinks.h"
#include "parser/splitter.h"
#include "platform/memory.h"

namespace vorn {

namespace {

// One pass of the splitter: each word is stored and followed as the interpreter follows it
// (the word after a print or exit is its operand, whatever it is; a print or exit that ends
// its statement does nothing), and the few words that can hold a trap are scanned while at
// hand. Then the traps of the text as a whole. Only codes and places are found here: a
// finding's message and fixes are made when asked for.
class Analyser {
public:
    Analyser(std::string_view text, Analysis& analysis)
        : text_(text), analysis_(analysis) {}

    void run() {
        analysis_.text = text_;
        reserveLists();
        nextTab_ = nextQuote_ = nextHigh_ = firstSplitByte(text_, TextForm::fileContents);
        findMarks();
        split(text_, TextForm::fileContents, *this);
        findTextTraps();
        gatherFindings();
        linkConsequences();
    }

    // The splitter's sink.
    void take(const SplitBatch& batch) {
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
        if (statementOpen_) endStatement(analysis_.words.back().range.end);
        closeInertRun(analysis_.words.size());
        if (ended_) noteUnreachable();
        if (openLiteral_ && openLiteral_->word + 1 == analysis_.words.size()) noteUnterminated(openLiteral_->start);
    }

private:
    // Room for the words, statements, findings and effects of most texts, made once: growing
    // the lists would fault in twice the memory, and fresh memory is what costs most here.
    // Room that a text does not fill is never touched.
    void reserveLists() {
        reserveRoom(analysis_.words, text_.size() / 4);
        reserveRoom(analysis_.statements, text_.size() / 16);
        reserveRoom(analysis_.findings, text_.size() / 16);
        reserveRoom(analysis_.effects, text_.size() / 16);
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
        if (ended_) return;
        followWord(word, index, event, bytes, canReadAhead);
        // Only a word with a tab, a quote or a byte past ASCII, or one that line feeds cut, can
        // hold a trap.
        if (cut || holdsTrapByte(range)) findTrapsIn(index);
    }

    // Only an operand is classified here: whether a word is print or exit is told from its
    // bytes, and an editor asks for the classes of the few words it shows.
    void followWord(AnalysedWord& word, std::size_t index, const SplitEvent& event, std::string_view bytes, bool canReadAhead) {
        const ByteRange range = word.range;
        const bool statementWord = !machine_.waiting() && isStatementWord(event, canReadAhead);
        const StatementMachine::Step step = machine_.word(!statementWord ? VALUE : bytes.size() == 5 ? PRINT : EXIT);
        word.role = step.role;
        switch (step.role) {
            case WordRole::operand:
                closeInertRun(index);
                if (takeOperandAt(step.statement, index, bytes, classifyWord(bytes))) {
                    ended_ = true;
                    analysis_.reachableEnd = range.end;
                }
                break;
            case WordRole::statement:
                closeInertRun(index);
                keywordWord_ = index;
                break;
            case WordRole::inert:
                if (!inertOpen_) {
                    inertOpen_ = true;
                    inertStart_ = index;
                }
                break;
        }
    }

    void endStatement(std::size_t semicolonEnd) {
        std::vector<AnalysedStatement>& statements = analysis_.statements;
        if (!statementOpen_) statements.push_back({{semicolonEnd - 1, semicolonEnd}, analysis_.words.size(), 0});
        statements.back().range.end = std::max(statements.back().range.end, semicolonEnd);
        statementOpen_ = false;
        if (!machine_.endStatement()) return;
        analysis_.findings.push_back({Code::missingValue, Severity::warning, Finding::Recipe::endsWithoutValue, false,
                                      analysis_.words[keywordWord_].range, 0});
    }

    // The run of words of no effect that is open, if one is, ends before the word at `end`.
    void closeInertRun(std::size_t end) {
        if (!inertOpen_) return;
        inertOpen_ = false;
        const std::vector<AnalysedWord>& words = analysis_.words;
        analysis_.findings.push_back({Code::noEffect, Severity::hint, Finding::Recipe::inertRun, true,
                                      {words[inertStart_].range.begin, words[end - 1].range.end}, end - inertStart_});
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
        const std::vector<AnalysedWord>& words = analysis_.words;
        const std::size_t operand = analysis_.effects.back().word;
        if (operand + 1 == words.size()) return;
        analysis_.findings.push_back({Code::unreachable, Severity::hint, Finding::Recipe::unreachable, true,
                                      {words[operand + 1].range.begin, words.back().range.end}, operand});
    }

    // Traps of the text as a whole: a byte-order mark, carriage returns.
    void findTextTraps() {
        const std::size_t first = firstSplitByte(text_, TextForm::fileContents);
        if (marks_.end > marks_.begin) {
            textFindings_.push_back({Code::byteOrderMark, Severity::warning, Finding::Recipe::byteOrderMark, false, marks_, 0});
        }
        const std::string_view scanned = text_.substr(first, std::min(text_.size(), analysis_.reachableEnd) - first);
        const auto returns = static_cast<std::size_t>(std::count(scanned.begin(), scanned.end(), '\r'));
        if (returns != 0) {
            const std::size_t firstReturn = first + scanned.find('\r');
            textFindings_.push_back({Code::carriageReturn, Severity::warning, Finding::Recipe::carriageReturns, false,
                                     {firstReturn, firstReturn + 1}, returns});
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

    // Whether [range) holds a tab, a quote or a byte past ASCII. The next of each in the text
    // is known, and looked for again once the words pass it, so the text is searched once.
    bool holdsTrapByte(ByteRange range) {
        if (nextHigh_ < range.begin) nextHigh_ = nextHighByte(text_, range.begin);
        return nextAt(nextTab_, '\t', range.begin) < range.end || nextAt(nextQuote_, '"', range.begin) < range.end ||
               nextHigh_ < range.end;
    }
    std::size_t nextAt(std::size_t& next, char byte, std::size_t from) const {
        if (next < from) {
            const void* hit = std::memchr(text_.data() + from, byte, text_.size() - from);
            next = hit == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        }
        return next;
    }

    // Traps inside a word: tabs, line feeds that join words or vanish from literals, and a
    // literal still open at its end, which is the text's end when it is the last word.
    void findTrapsIn(std::size_t index) {
        const ByteRange range = analysis_.words[index].range;
        scanWord(text_, range, traps_);
        const auto note = [&](Code code, ByteRange at) {
            wordFindings_.push_back({code, Severity::warning, Finding::Recipe::wordTrap, false, at, index});
        };
        for (const std::size_t at : traps_.lineBreaks) note(Code::literalLineBreak, {at, at + 1});
        if (!traps_.joins.empty()) note(Code::joinedWords, range);
        for (const WordTraps::Character& character : traps_.characters) {
            const LookalikeKind kind = character.lookalike->kind;
            // The marks at the file's start are the byte-order-mark warning's.
            if (kind == LookalikeKind::invisible && character.at >= marks_.begin && character.at < marks_.end) continue;
            note(kind == LookalikeKind::direction   ? Code::directionControl
                 : kind == LookalikeKind::invisible ? Code::invisible
                                                    : Code::lookalike,
                 {character.at, character.at + character.length});
        }
        if (traps_.keywordLookalike) note(Code::lookalike, range);
        if (!traps_.tabs.empty() || !traps_.shieldedTabs.empty()) {
            const std::size_t tab = std::min(traps_.tabs.empty() ? range.end : traps_.tabs.front(),
                                             traps_.shieldedTabs.empty() ? range.end : traps_.shieldedTabs.front());
            note(Code::tabInWord, {tab, tab + 1});
        }
        if (traps_.openLiteral) openLiteral_ = OpenLiteral{index, *traps_.openLiteral};
    }

    void noteUnterminated(std::size_t literalStart) {
        wordFindings_.push_back({Code::unterminatedLiteral, Severity::warning, Finding::Recipe::openLiteral, false,
                                 {literalStart, text_.size()}, 0});
    }

    // The text's and the words' findings merged into the pass's, in the order of their starts
    // and among equals as the lists' comment says. The words' alone may be out of order.
    void gatherFindings() {
        const auto byBegin = [](const Finding& a, const Finding& b) { return a.range.begin < b.range.begin; };
        std::stable_sort(wordFindings_.begin(), wordFindings_.end(), byBegin);
        std::vector<Finding> others;
        others.reserve(textFindings_.size() + wordFindings_.size());
        std::merge(textFindings_.begin(), textFindings_.end(), wordFindings_.begin(), wordFindings_.end(),
                   std::back_inserter(others), byBegin);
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
        constexpr std::size_t lookedAhead = 64;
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

    std::string_view text_;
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
    bool inertOpen_ = false;
    std::size_t inertStart_ = 0;  // the first word of the open run of words of no effect
    bool ended_ = false;          // an exit ended the run: the words after it are only stored
    std::size_t nextTab_ = 0;     // the first tab from the word looked at on
    std::size_t nextQuote_ = 0;   // the first quote from there on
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

Analysis analyse(std::string_view fileContents) {
    Analysis analysis;
    Analyser(fileContents, analysis).run();
    return analysis;
}

void analyse(std::string_view fileContents, Analysis& analysis) {
    analysis.words.clear();
    analysis.statements.clear();
    analysis.findings.clear();
    analysis.toldWithCause.clear();
    analysis.effects.clear();
    analysis.exitStatus.reset();
    analysis.reachableEnd = static_cast<std::size_t>(-1);
    analysis.cutWords.clear();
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
