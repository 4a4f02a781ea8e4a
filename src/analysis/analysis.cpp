// The analysis: splits the raw text with the run's own splitter, classifies each word with the
// run's own classifier, follows print and exit as the interpreter does, and names the traps.
#include "analysis/analysis.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "operand_rule.h"
#include "parser/parser.h"
#include "parser/literal_state.h"
#include "parser/numbers.h"
#include "parser/splitter.h"
#include "platform/memory.h"

namespace vorn {

namespace {

// Counts the words and statements ahead, so that their lists are made once at their size:
// growing them would fault in twice the memory, and fresh memory is what costs most here.
struct Counter {
    std::size_t words = 0;
    std::size_t statements = 0;
    bool statementOpen = false;

    void take(const SplitBatch& batch) {
        batch.forEach([this](const SplitEvent& event) {
            if (event.endsStatement()) {
                statements += statementOpen ? 0 : 1;  // an empty statement
                statementOpen = false;
            } else {
                statements += statementOpen ? 0 : 1;
                statementOpen = true;
                ++words;
            }
        });
    }
    void endText() {}
};

// Collects the words and statements of the text, with their places.
struct Collector {
    Analysis& analysis;
    bool statementOpen = false;

    void take(const SplitBatch& batch) {
        batch.forEach([&](const SplitEvent& event) {
            if (event.endsStatement()) {
                endStatement(batch.endOf(event));
            } else {
                addWord(event, {batch.beginOf(event), batch.endOf(event)}, batch.isCutWord());
            }
        });
    }
    void endText() {
        if (statementOpen) endStatement(analysis.words.back().range.end);
    }

    void addWord(const SplitEvent& event, ByteRange range, bool cut) {
        if (!statementOpen) {
            analysis.statements.push_back({range, analysis.words.size(), 0});
            statementOpen = true;
        }
        AnalysedStatement& statement = analysis.statements.back();
        AnalysedWord word;
        word.range = range;
        // A cut word's bytes live in the splitter only while it runs: keep a copy.
        word.bytes = cut ? std::string_view(analysis.cutWords.emplace_back(event.word())) : event.word();
        word.token = classifyWord(word.bytes);
        word.statement = analysis.statements.size() - 1;
        analysis.words.push_back(word);
        ++statement.wordCount;
        statement.range.end = range.end;
    }
    void endStatement(std::size_t semicolonEnd) {
        if (!statementOpen) analysis.statements.push_back({{semicolonEnd - 1, semicolonEnd}, analysis.words.size(), 0});
        analysis.statements.back().range.end = std::max(analysis.statements.back().range.end, semicolonEnd);
        statementOpen = false;
    }
};

std::string quoted(std::string_view text) {
    std::string shown = "`";
    shown.append(shownText(text)).push_back('`');
    return shown;
}

std::string_view kindName(valtype type) {
    switch (type) {
        case INT: return "an integer";
        case DEC: return "a decimal";
        case STRING: return "a string";
        case BOOL: return "a boolean";
        default: return "no value";
    }
}

class Analyser {
public:
    Analyser(std::string_view text, Analysis& analysis) : text_(text), analysis_(analysis) {}

    void run() {
        Counter counter;
        split(text_, TextForm::fileContents, counter);
        analysis_.words.reserve(counter.words);
        analysis_.statements.reserve(counter.statements);
        adviseHugePages(analysis_.words.data(), analysis_.words.capacity() * sizeof(AnalysedWord));
        adviseHugePages(analysis_.statements.data(), analysis_.statements.capacity() * sizeof(AnalysedStatement));
        Collector collector{analysis_};
        split(text_, TextForm::fileContents, collector);
        followTheRun();
        findTextTraps();
        findWordTraps();
        findInertRuns();
        sortDiagnostics();
    }

private:
    enum class Pending { nothing, print, exit };

    // In the order of their ranges, found order among equals; sorted as indices, so that each
    // diagnostic moves once.
    void sortDiagnostics() {
        std::vector<Diagnostic>& found = analysis_.diagnostics;
        const auto byBegin = [](const Diagnostic& a, const Diagnostic& b) { return a.range.begin < b.range.begin; };
        if (std::is_sorted(found.begin(), found.end(), byBegin)) return;
        std::vector<std::pair<std::size_t, std::size_t>> order;
        order.reserve(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) order.emplace_back(found[i].range.begin, i);
        std::sort(order.begin(), order.end());
        std::vector<Diagnostic> sorted;
        sorted.reserve(found.size());
        for (const auto& [begin, index] : order) sorted.push_back(std::move(found[index]));
        found = std::move(sorted);
    }

    Diagnostic& add(std::string_view code, Severity severity, ByteRange range, std::string message,
                    bool unnecessary = false) {
        return analysis_.diagnostics.emplace_back(Diagnostic{code, severity, range, std::move(message), unnecessary, {}});
    }

    // A fix that removes `range`, offered only: what looks dead may be what was meant.
    static Fix removal(std::string title, ByteRange range) { return {std::move(title), {{range, ""}}, false}; }

    // Walks the statements as the interpreter does: the word after a print or exit is its
    // operand, whatever it is; a print or exit that ends its statement does nothing.
    void followTheRun() {
        std::vector<AnalysedWord>& words = analysis_.words;
        for (const AnalysedStatement& statement : analysis_.statements) {
            Pending pending = Pending::nothing;
            std::size_t keywordWord = 0;
            for (std::size_t i = statement.firstWord; i < statement.firstWord + statement.wordCount; ++i) {
                AnalysedWord& word = words[i];
                if (pending != Pending::nothing) {
                    word.role = WordRole::operand;
                    const bool ends = takeOperand(pending, i);
                    pending = Pending::nothing;
                    if (ends) {
                        markUnreachableAfter(i, keywordWord);
                        return;
                    }
                } else if (word.token.keyword == PRINT || word.token.keyword == EXIT) {
                    word.role = WordRole::statement;
                    pending = word.token.keyword == PRINT ? Pending::print : Pending::exit;
                    keywordWord = i;
                }
            }
            if (pending != Pending::nothing) {
                const AnalysedWord& keyword = words[keywordWord];
                add("missing-value", Severity::warning, keyword.range,
                    std::string(keyword.bytes) + " ends its statement without a value, so it does nothing");
            }
        }
    }

    // The operand at `index` of a pending print or exit, taken by the rule the run follows;
    // answers whether the run ends there.
    bool takeOperand(Pending pending, std::size_t index) {
        const AnalysedWord& word = analysis_.words[index];
        const keywords statement = pending == Pending::print ? PRINT : EXIT;
        const std::string_view name = statement == PRINT ? "print" : "exit";
        char scratch[32];
        const OperandOutcome outcome = vorn::takeOperand(statement, word.token, scratch);
        switch (outcome.kind) {
            case OperandOutcome::fails: {
                const std::string line = "Error: " + std::string(outcome.text);
                if (outcome.notAValue) {
                    add("missing-value", Severity::error, word.range,
                        quoted(word.bytes) + " is a keyword, not a value: " + std::string(name) + " writes \"" + line + "\"");
                } else {
                    add("unsupported-value", Severity::error, word.range,
                        std::string(statement == PRINT ? "print cannot write it" : "exit needs an integer") + ", and " +
                            quoted(word.bytes) + " is " + std::string(kindName(word.token.type)) + ": the run writes \"" +
                            line + "\"");
                }
                effect(Effect::error, line, index);
                return false;
            }
            case OperandOutcome::prints:
                notePartialNumber(word, "prints " + std::string(outcome.text));
                effect(Effect::printed, std::string(outcome.text), index);
                return false;
            case OperandOutcome::exits:
                notePartialNumber(word, "exits with status " + std::to_string(outcome.status & 0xff));
                if (outcome.status < 0 || outcome.status > 255) {
                    add("exit-status-range", Severity::warning, word.range,
                        "exit " + std::to_string(outcome.status) + " ends the run with a status the shell sees as " +
                            std::to_string(outcome.status & 0xff) + ": only its low eight bits reach it");
                }
                analysis_.effects.push_back({Effect::exit, "", outcome.status, index});
                analysis_.exitStatus = outcome.status;
                return true;
        }
        return false;
    }

    void effect(Effect::Kind kind, std::string line, std::size_t word) {
        analysis_.effects.push_back({kind, std::move(line), 0, word});
    }

    void notePartialNumber(const AnalysedWord& word, const std::string& what) {
        if (word.token.type != INT && word.token.type != DEC) return;
        const std::size_t read = numberPrefixLength(word.bytes, word.token.type);
        if (read >= word.bytes.size()) return;
        const std::string prefix = quoted(word.bytes.substr(0, read));
        if (word.token.type == INT && decimalOutOfRange(word.bytes)) {
            add("partial-number", Severity::warning, word.range,
                what + ": " + quoted(word.bytes) + " is out of the range of a decimal, so only " + prefix +
                    " is read, as an integer");
            return;
        }
        add("partial-number", Severity::warning, word.range,
            what + ": only " + prefix + " of " + quoted(word.bytes) + " is read as a number");
    }

    // Whether the decimal conversion reads a number at the start of `word` that is too large
    // or too small for a double.
    static bool decimalOutOfRange(std::string_view word) {
        const std::string terminated(word);
        char* end = nullptr;
        errno = 0;
        std::strtod(terminated.c_str(), &end);
        return end != terminated.c_str() && errno == ERANGE;
    }

    void markUnreachableAfter(std::size_t operand, std::size_t keyword) {
        std::vector<AnalysedWord>& words = analysis_.words;
        for (std::size_t i = operand + 1; i < words.size(); ++i) words[i].reachable = false;
        reachableEnd_ = words[operand].range.end;
        if (operand + 1 == words.size()) return;
        const ByteRange rest{words[operand + 1].range.begin, words.back().range.end};
        add("unreachable", Severity::hint, rest,
            "never runs: the run ends at " + quoted(std::string(words[keyword].bytes) + " " + std::string(words[operand].bytes)) +
                " before it",
            true)
            .fixes.push_back(removal("Remove the code that never runs", rest));
    }

    bool reachable(std::size_t position) const { return position < reachableEnd_; }

    // Traps of the text as a whole: a byte-order mark, carriage returns, an open literal.
    void findTextTraps() {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        const std::size_t first = firstSplitByte(text_, TextForm::fileContents);
        // At the file's start, or right after a "#!" line: either way the first word holds it.
        const std::size_t mark = text_.starts_with(byteOrderMark) ? 0 : first;
        if (text_.substr(mark).starts_with(byteOrderMark)) {
            add("byte-order-mark", Severity::warning, {mark, mark + 3},
                std::string(mark == 0 ? "the file starts with" : "the #! line is followed by") +
                    " a UTF-8 byte-order mark: it becomes part of the first word, " +
                    (analysis_.words.empty() ? std::string("which") : quoted(analysis_.words.front().bytes)) +
                    ", and that statement does nothing it would otherwise do")
                .fixes.push_back({"Remove the byte-order mark", {{{mark, mark + 3}, ""}}, true});
        }
        const std::string_view scanned = text_.substr(first, std::min(text_.size(), reachableEnd_) - first);
        const auto returns = static_cast<std::size_t>(std::count(scanned.begin(), scanned.end(), '\r'));
        if (returns != 0) {
            const std::size_t firstReturn = first + scanned.find('\r');
            Diagnostic& found = add("carriage-return", Severity::warning, {firstReturn, firstReturn + 1},
                                    std::to_string(returns) + (returns == 1 ? " carriage return is" : " carriage returns are") +
                                        " in words (CRLF line ends?): a carriage return is a byte like a letter, so " +
                                        whatReturnsMake(firstReturn));
            if (std::optional<Fix> fix = lineEndsToLineFeeds(first, first + scanned.size())) found.fixes.push_back(std::move(*fix));
        }
    }

    // CRLF line ends made LF: each carriage return right before a line feed, outside literals
    // and unshielded, goes. Offered only where that leaves none of those counted in [from, to): a carriage
    // return in a literal is text, and a lone one, inside a word, would become a line feed
    // that joins the word all the same.
    std::optional<Fix> lineEndsToLineFeeds(std::size_t from, std::size_t to) const {
        Fix fix{"Change CRLF line ends to LF", {}, true};
        LiteralState state;
        for (std::size_t at = 0; at < text_.size(); ++at) {
            const char byte = text_[at];
            if (byte == '\n' && at >= from) continue;  // dropped, as the run drops it
            // A shielded one is a byte of its word like any other: without it the shield
            // would fall on what follows.
            const bool inLiteral = at >= from && (state.inString || state.escaped);
            if (at >= from) state.take(byte);
            if (byte != '\r') continue;
            const bool beforeLineFeed = at + 1 < text_.size() && text_[at + 1] == '\n';
            if (!inLiteral && beforeLineFeed) {
                fix.edits.push_back({{at, at + 1}, ""});
            } else if (at >= from && at < to) {
                return std::nullopt;
            }
        }
        return fix;
    }

    // What the carriage return at `offset` does to the word that holds it.
    std::string whatReturnsMake(std::size_t offset) const {
        const std::vector<AnalysedWord>& words = analysis_.words;
        const auto word = std::lower_bound(words.begin(), words.end(), offset,
                                           [](const AnalysedWord& w, std::size_t at) { return w.range.end <= at; });
        if (word == words.end()) return "it stands in a word";
        std::string without(word->bytes);
        std::erase(without, '\r');
        if (without.empty()) return quoted(word->bytes) + " is a word of its own";
        if (classifyWord(without).keyword != VALUE) return quoted(word->bytes) + " is no keyword";
        return quoted(word->bytes) + " is not " + quoted(without);
    }

    // Traps inside words: tabs, line feeds that join words or vanish from literals, and a
    // literal that never closes.
    void findWordTraps() {
        for (std::size_t i = 0; i < analysis_.words.size() && analysis_.words[i].reachable; ++i) {
            const AnalysedWord& word = analysis_.words[i];
            // Only a word with a tab or a quote, or one that a line feed cut, can hold a trap.
            const std::string_view raw = text_.substr(word.range.begin, word.range.end - word.range.begin);
            const bool plain = std::none_of(raw.begin(), raw.end(), [](char byte) { return byte == '\t' || byte == '"'; });
            if (raw.size() == word.bytes.size() && plain) continue;
            LiteralState state;
            bool brokenLiteral = false;
            std::size_t literalStart = 0;
            std::size_t pieceStart = word.range.begin;  // where the word's piece on this line starts
            std::vector<std::size_t> joins;             // the line ends that join its pieces
            std::vector<std::size_t> tabs;              // its tabs outside literals
            for (std::size_t at = word.range.begin; at < word.range.end; ++at) {
                const char byte = text_[at];
                if (byte == '\n') {
                    if (state.inString && !brokenLiteral) {
                        brokenLiteral = true;
                        add("literal-line-break", Severity::warning, {at, at + 1},
                            "the line break inside this literal is dropped: " + quoted(word.bytes) +
                                " prints on one line");
                    } else if (!state.inString && !joinsNothing(pieceStart, at)) {
                        // (A piece of carriage returns alone is what a CRLF line end leaves
                        // before a statement, which the carriage-return warning covers; an
                        // empty one, of a line with nothing else, joins nothing new.)
                        joins.push_back(lineEndBefore(pieceStart, at));
                    }
                    pieceStart = at + 1;
                    continue;
                }
                const bool wasInString = state.inString;
                state.take(byte);
                if (!wasInString && state.inString) {
                    literalStart = at;
                    brokenLiteral = false;  // each literal is told of once
                }
                // A tab right after a backslash is shielded, and still outside a literal.
                if (byte == '\t' && !state.inString) tabs.push_back(at);
            }
            if (!joins.empty()) reportJoinedWords(i, joins);
            if (!tabs.empty()) {
                Fix spaces{"Change the tab to a space", {}, true};
                for (const std::size_t at : tabs) spaces.edits.push_back({{at, at + 1}, " "});
                add("tab-in-word", Severity::warning, {tabs.front(), tabs.front() + 1},
                    "a tab does not separate words: " + quoted(word.bytes) + " is one word")
                    .fixes.push_back(std::move(spaces));
            }
            if (state.inString && i + 1 == analysis_.words.size()) {
                const std::size_t close = lineEndBefore(literalStart, std::min(text_.find('\n', literalStart), text_.size()));
                add("unterminated-literal", Severity::warning, {literalStart, text_.size()},
                    "this literal is never closed: it runs to the end of the program")
                    .fixes.push_back({"Close the literal at the end of its line", {{{close, close}, "\""}}, false});
            }
        }
    }

    // Where the line that holds [begin, lineFeed) ends, before the carriage returns of a CRLF.
    std::size_t lineEndBefore(std::size_t begin, std::size_t lineFeed) const {
        while (lineFeed > begin && text_[lineFeed - 1] == '\r') --lineFeed;
        return lineFeed;
    }

    // A word that line feeds join: when its first piece completes a print or exit and the one
    // after is a keyword, the ; that ends the statement is what is missing; a blank separates
    // the pieces in any case.
    void reportJoinedWords(std::size_t index, const std::vector<std::size_t>& joins) {
        const AnalysedWord& word = analysis_.words[index];
        std::string message = "a line feed does not separate words: the pieces on these lines are one word, " + quoted(word.bytes);
        Fix blanks{"Separate the words with a blank", {}, false};
        for (const std::size_t at : joins) blanks.edits.push_back({{at, at}, " "});
        std::vector<Fix> fixes;
        if (joins.size() == 1 && word.role == WordRole::operand) {
            const std::size_t lineFeed = text_.find('\n', joins.front());
            const std::string_view before = text_.substr(word.range.begin, joins.front() - word.range.begin);
            const std::string_view after = text_.substr(lineFeed + 1, word.range.end - lineFeed - 1);
            if (!after.empty() && classifyWord(after).keyword != VALUE) {
                message += ": is a `;` missing after " + quoted(before) + "?";
                fixes.push_back({"Insert the missing `;`", {{{joins.front(), joins.front()}, ";"}}, true});
            }
        }
        fixes.push_back(std::move(blanks));
        add("joined-words", Severity::warning, word.range, std::move(message)).fixes = std::move(fixes);
    }

    bool joinsNothing(std::size_t begin, std::size_t end) const {
        return text_.substr(begin, end - begin).find_first_not_of('\r') == std::string_view::npos;
    }

    // Runs of words that are neither print, exit nor an operand.
    void findInertRuns() {
        const std::vector<AnalysedWord>& words = analysis_.words;
        std::size_t i = 0;
        while (i < words.size() && words[i].reachable) {
            if (words[i].role != WordRole::inert) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < words.size() && words[i].reachable && words[i].role == WordRole::inert) ++i;
            const std::size_t count = i - start;
            const std::string what = count == 1 ? quoted(words[start].bytes) + " has" : std::to_string(count) + " words have";
            const ByteRange range{words[start].range.begin, words[i - 1].range.end};
            add("no-effect", Severity::hint, range, what + " no effect: only print and exit do anything", true)
                .fixes.push_back(removal(count == 1 ? "Remove the word" : "Remove the words", range));
        }
    }

    std::string_view text_;
    Analysis& analysis_;
    std::size_t reachableEnd_ = static_cast<std::size_t>(-1);
};

}  // namespace

Analysis analyse(std::string_view fileContents) {
    Analysis analysis;
    Analyser(fileContents, analysis).run();
    return analysis;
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

std::span<const CodeInfo> diagnosticCodes() {
    static constexpr CodeInfo codes[] = {
        {"missing-value", Severity::error, "print or exit takes a keyword, not a value, or ends its statement"},
        {"unsupported-value", Severity::error, "print or exit takes a value of a kind it cannot use"},
        {"partial-number", Severity::warning, "only a prefix of an operand is read as a number"},
        {"exit-status-range", Severity::warning, "an exit status outside 0 to 255, which the shell sees otherwise"},
        {"joined-words", Severity::warning, "a line feed falls inside a word: the pieces on two lines are one word"},
        {"carriage-return", Severity::warning, "carriage returns (CRLF line ends) in words"},
        {"byte-order-mark", Severity::warning, "a UTF-8 byte-order mark joins the first word"},
        {"tab-in-word", Severity::warning, "a tab inside a word: a tab separates nothing"},
        {"literal-line-break", Severity::warning, "a line feed inside a literal, which the run drops"},
        {"unterminated-literal", Severity::warning, "a literal that runs to the end of the program"},
        {"no-effect", Severity::hint, "words that are neither print, exit nor the value of one"},
        {"unreachable", Severity::hint, "code after an exit that always ends the run"},
    };
    return codes;
}

std::string hintOf(const Effect& effect) {
    constexpr std::size_t longest = 50;
    std::string hint = "\u2192 ";
    hint += effect.kind == Effect::exit ? "status " + std::to_string(effect.status & 0xff) : shownText(effect.line, longest);
    return hint;
}

std::string applyEdits(std::string_view text, const std::vector<Edit>& edits) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        result.append(text.substr(at, edit.range.begin - at)).append(edit.replacement);
        at = edit.range.end;
    }
    result.append(text.substr(at));
    return result;
}

std::vector<Edit> preferredEdits(const Analysis& analysis, const std::function<bool(const Diagnostic&)>& wanted) {
    std::vector<Edit> taken;
    for (const Diagnostic& diagnostic : analysis.diagnostics) {
        if (wanted && !wanted(diagnostic)) continue;
        for (const Fix& fix : diagnostic.fixes) {
            if (!fix.preferred) continue;
            const auto overlaps = [&taken](const Edit& edit) {
                return std::any_of(taken.begin(), taken.end(), [&edit](const Edit& other) {
                    return (edit.range.begin < other.range.end && other.range.begin < edit.range.end) ||
                           edit.range.begin == other.range.begin;
                });
            };
            if (std::none_of(fix.edits.begin(), fix.edits.end(), overlaps)) {
                taken.insert(taken.end(), fix.edits.begin(), fix.edits.end());
            }
        }
    }
    std::sort(taken.begin(), taken.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
    return taken;
}

std::optional<std::string> printedValue(const TokenView& token) {
    if (token.keyword != VALUE) return std::nullopt;
    char scratch[32];
    const std::optional<std::string_view> text = printedText(token, scratch);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string shownText(std::string_view text, std::size_t limit) {
    bool cut = false;
    if (text.size() > limit) {
        std::size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a continuation byte
        text = text.substr(0, end);
        cut = true;
    }
    std::string shown;
    shown.reserve(text.size() + 4);
    for (const char byte : text) {
        switch (byte) {
            case '\t': shown += "\\t"; break;
            case '\r': shown += "\\r"; break;
            case '\n': shown += "\\n"; break;
            default: shown += byte; break;
        }
    }
    if (cut) shown += "\u2026";
    return shown;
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
