// The analysis: splits the raw text with the run's own splitter, classifies each word with the
// run's own classifier, follows print and exit as the interpreter does, and names the traps.
#include "analysis/analysis.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <string>

#include "operand_rule.h"
#include "parser/parser.h"
#include "parser/sinks.h"
#include "parser/literal_state.h"
#include "parser/numbers.h"
#include "parser/splitter.h"
#include "platform/memory.h"

namespace vorn {

namespace {

// A piece of a message shown between backquotes, its control bytes made visible.
struct Quoted {
    std::string_view text;
};

std::size_t controlBytesIn(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return byte == '\t' || byte == '\r' || byte == '\n'; }));
}

void appendShown(std::string& to, std::string_view text) {
    for (const char byte : text) {
        switch (byte) {
            case '\t': to += "\\t"; break;
            case '\r': to += "\\r"; break;
            case '\n': to += "\\n"; break;
            default: to += byte; break;
        }
    }
}

std::size_t roomFor(std::string_view text) { return text.size(); }
std::size_t roomFor(Quoted quoted) { return quoted.text.size() + controlBytesIn(quoted.text) + 2; }
void appendPiece(std::string& to, std::string_view text) { to += text; }
void appendPiece(std::string& to, Quoted quoted) {
    to += '`';
    appendShown(to, quoted.text);
    to += '`';
}

// A message of pieces, made in one allocation: a document can have hundreds of thousands.
template <class... Pieces>
std::string messageOf(const Pieces&... pieces) {
    std::string message;
    message.reserve((roomFor(pieces) + ...));
    (appendPiece(message, pieces), ...);
    return message;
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

// A word's bytes as the run sees them, from its place in the text: without the line feeds.
std::string bytesIn(std::string_view text, ByteRange range) {
    std::string bytes(text.substr(range.begin, range.end - range.begin));
    std::erase(bytes, '\n');
    return bytes;
}

// Whether print or exit reads only a prefix of the operand as a number.
bool isPartialNumber(std::string_view bytes, valtype type) {
    return (type == INT || type == DEC) && numberPrefixLength(bytes, type) < bytes.size();
}

// Whether the decimal conversion reads a number at the start of `word` that is too large or
// too small for a double.
bool decimalOutOfRange(std::string_view word) {
    const std::string terminated(word);
    char* end = nullptr;
    errno = 0;
    std::strtod(terminated.c_str(), &end);
    return end != terminated.c_str() && errno == ERANGE;
}

// A fix that removes `range`, offered only: what looks dead may be what was meant.
Fix removal(std::string_view title, ByteRange range) { return {title, {{range, ""}}, false}; }

// The message of a finding about the operand at `range` of `statement`, made again from the
// operand as the pass found it.
std::string operandMessage(std::string_view text, std::string_view code, keywords statement, ByteRange range) {
    const std::string bytes = bytesIn(text, range);
    const TokenView token = classifyWord(bytes);
    char scratch[32];
    const OperandOutcome outcome = takeOperand(statement, token, scratch);
    const std::string_view name = statement == PRINT ? "print" : "exit";
    if (code == "missing-value") {
        return messageOf(Quoted{bytes}, " is a keyword, not a value: ", name, " writes \"Error: ", outcome.text, "\"");
    }
    if (code == "unsupported-value") {
        return messageOf(statement == PRINT ? "print cannot write it" : "exit needs an integer", ", and ", Quoted{bytes}, " is ",
                         kindName(token.type), ": the run writes \"Error: ", outcome.text, "\"");
    }
    const std::string seen = std::to_string(outcome.status & 0xff);
    if (code == "exit-status-range") {
        return messageOf("exit ", std::to_string(outcome.status), " ends the run with a status the shell sees as ", seen,
                         ": only its low eight bits reach it");
    }
    // partial-number
    const std::string_view doing = statement == PRINT ? "prints " : "exits with status ";
    const std::string_view what = statement == PRINT ? outcome.text : std::string_view(seen);
    const Quoted prefix{std::string_view(bytes).substr(0, numberPrefixLength(bytes, token.type))};
    if (token.type == INT && decimalOutOfRange(bytes)) {
        return messageOf(doing, what, ": ", Quoted{bytes}, " is out of the range of a decimal, so only ", prefix,
                         " is read, as an integer");
    }
    return messageOf(doing, what, ": only ", prefix, " of ", Quoted{bytes}, " is read as a number");
}

// Where the line that holds [begin, lineFeed) ends, before the carriage returns of a CRLF.
std::size_t lineEndBefore(std::string_view text, std::size_t begin, std::size_t lineFeed) {
    while (lineFeed > begin && text[lineFeed - 1] == '\r') --lineFeed;
    return lineFeed;
}

// (A piece of carriage returns alone is what a CRLF line end leaves before a statement, which
// the carriage-return warning covers; an empty one, of a line with nothing else, joins nothing
// new.)
bool joinsNothing(std::string_view text, std::size_t begin, std::size_t end) {
    return text.substr(begin, end - begin).find_first_not_of('\r') == std::string_view::npos;
}

// What a word's raw bytes hold that the run reads otherwise than they look.
struct WordTraps {
    std::vector<std::size_t> lineBreaks;     // the first line feed in each literal that one breaks
    std::vector<std::size_t> joins;          // the line ends that join its pieces
    std::vector<std::size_t> tabs;           // its tabs outside literals
    std::optional<std::size_t> openLiteral;  // the start of a literal still open at its end
};

// Scans the word at `range` into `traps`, which it empties first (the pass keeps one, so
// that its lists are made once).
void scanWord(std::string_view text, ByteRange range, WordTraps& traps) {
    traps.lineBreaks.clear();
    traps.joins.clear();
    traps.tabs.clear();
    LiteralState state;
    bool brokenLiteral = false;
    std::size_t literalStart = 0;
    std::size_t pieceStart = range.begin;  // where the word's piece on this line starts
    for (std::size_t at = range.begin; at < range.end; ++at) {
        const char byte = text[at];
        if (byte == '\n') {
            if (state.inString && !brokenLiteral) {
                brokenLiteral = true;
                traps.lineBreaks.push_back(at);
            } else if (!state.inString && !joinsNothing(text, pieceStart, at)) {
                traps.joins.push_back(lineEndBefore(text, pieceStart, at));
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
        if (byte == '\t' && !state.inString) traps.tabs.push_back(at);
    }
    traps.openLiteral = state.inString ? std::optional<std::size_t>(literalStart) : std::nullopt;
}

// A word that line feeds join: when its first piece completes a print or exit and the one
// after is a keyword, the ; that ends the statement is what is missing; a blank separates the
// pieces in any case.
void describeJoinedWords(std::string_view text, const AnalysedWord& word, std::string_view bytes,
                         const std::vector<std::size_t>& joins, Diagnostic& diagnostic) {
    diagnostic.message = messageOf("a line feed does not separate words: the pieces on these lines are one word, ", Quoted{bytes});
    Fix blanks{"Separate the words with a blank", {}, false};
    for (const std::size_t at : joins) blanks.edits.push_back({{at, at}, " "});
    if (joins.size() == 1 && word.role == WordRole::operand) {
        const std::size_t lineFeed = text.find('\n', joins.front());
        const std::string_view before = text.substr(word.range.begin, joins.front() - word.range.begin);
        const std::string_view after = text.substr(lineFeed + 1, word.range.end - lineFeed - 1);
        if (!after.empty() && classifyWord(after).keyword != VALUE) {
            diagnostic.message += messageOf(": is a `;` missing after ", Quoted{before}, "?");
            diagnostic.fixes.push_back({"Insert the missing `;`", {{{joins.front(), joins.front()}, ";"}}, true});
        }
    }
    diagnostic.fixes.push_back(std::move(blanks));
}

// The message and fix of a finding in the word at `index`.
void describeWordTrap(const Analysis& analysis, std::size_t index, Diagnostic& diagnostic) {
    const AnalysedWord& word = analysis.words[index];
    const std::string_view bytes = analysis.bytesOf(word);
    if (diagnostic.code == "literal-line-break") {
        diagnostic.message = messageOf("the line break inside this literal is dropped: ", Quoted{bytes}, " prints on one line");
        return;
    }
    WordTraps traps;
    scanWord(analysis.text, word.range, traps);
    if (diagnostic.code == "joined-words") {
        describeJoinedWords(analysis.text, word, bytes, traps.joins, diagnostic);
        return;
    }
    // tab-in-word
    diagnostic.message = messageOf("a tab does not separate words: ", Quoted{bytes}, " is one word");
    Fix spaces{"Change the tab to a space", {}, true};
    for (const std::size_t at : traps.tabs) spaces.edits.push_back({{at, at + 1}, " "});
    diagnostic.fixes.push_back(std::move(spaces));
}

// The index of the first word that ends after `offset`, searched from `from` on: in steps that
// double, then halving, since what is looked for is mostly near.
std::size_t wordEndingAfter(const std::vector<AnalysedWord>& words, std::size_t offset, std::size_t from) {
    std::size_t step = 1;
    std::size_t below = from;  // every word before it ends at or before `offset`
    while (below + step < words.size() && words[below + step - 1].range.end <= offset) {
        below += step;
        step *= 2;
    }
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(below);
    const auto last = words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), below + step));
    const auto word = std::lower_bound(first, last, offset, [](const AnalysedWord& w, std::size_t at) { return w.range.end <= at; });
    return static_cast<std::size_t>(word - words.begin());
}

// What the carriage return at `offset` does to the word that holds it.
std::string whatReturnsMake(const Analysis& analysis, std::size_t offset) {
    const std::size_t index = wordEndingAfter(analysis.words, offset, 0);
    if (index == analysis.words.size()) return "it stands in a word";
    const std::string_view bytes = analysis.bytesOf(analysis.words[index]);
    std::string without(bytes);
    std::erase(without, '\r');
    if (without.empty()) return messageOf(Quoted{bytes}, " is a word of its own");
    if (classifyWord(without).keyword != VALUE) return messageOf(Quoted{bytes}, " is no keyword");
    return messageOf(Quoted{bytes}, " is not ", Quoted{without});
}

// CRLF line ends made LF: each carriage return right before a line feed, outside literals and
// unshielded, goes. Offered only where that leaves none of those counted in [from, to): a
// carriage return in a literal is text, and a lone one, inside a word, would become a line feed
// that joins the word all the same.
std::optional<Fix> lineEndsToLineFeeds(std::string_view text, std::size_t from, std::size_t to) {
    Fix fix{"Change CRLF line ends to LF", {}, true};
    LiteralState state;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == '\n' && at >= from) continue;  // dropped, as the run drops it
        // A shielded one is a byte of its word like any other: without it the shield would
        // fall on what follows.
        const bool inLiteral = at >= from && (state.inString || state.escaped);
        if (at >= from) state.take(byte);
        if (byte != '\r') continue;
        const bool beforeLineFeed = at + 1 < text.size() && text[at + 1] == '\n';
        if (!inLiteral && beforeLineFeed) {
            fix.edits.push_back({{at, at + 1}, ""});
        } else if (at >= from && at < to) {
            return std::nullopt;
        }
    }
    return fix;
}

// The message and fix of the carriage returns, `count` of them, the first at the finding's start.
void describeCarriageReturns(const Analysis& analysis, std::size_t count, Diagnostic& diagnostic) {
    diagnostic.message = messageOf(std::to_string(count), count == 1 ? " carriage return is" : " carriage returns are",
                                   " in words (CRLF line ends?): a carriage return is a byte like a letter, so ",
                                   whatReturnsMake(analysis, diagnostic.range.begin));
    const std::size_t from = firstSplitByte(analysis.text, TextForm::fileContents);
    const std::size_t to = std::min(analysis.text.size(), analysis.reachableEnd);
    if (std::optional<Fix> fix = lineEndsToLineFeeds(analysis.text, from, to)) diagnostic.fixes.push_back(std::move(*fix));
}

// Findings by who finds them. Among those that start together, the run's come first, then the
// text's, the words', and last the runs of words of no effect. The run's and the runs of no
// effect are of different words, so they never start together: they share one list, in the
// order of their starts as the pass finds them, the analysis's own.
struct Findings {
    std::vector<Finding>& ofTheRun;
    std::vector<Finding>& inertRuns;
    std::vector<Finding> ofTheText;
    std::vector<Finding> ofWords;
};

// One pass of the splitter: each word is classified, stored, and followed as the interpreter
// follows it (the word after a print or exit is its operand, whatever it is; a print or exit
// that ends its statement does nothing). Then the traps of the text and of the few words that
// can hold one.
class Analyser {
public:
    Analyser(std::string_view text, Analysis& analysis)
        : text_(text), analysis_(analysis), found_{analysis.findings, analysis.findings, {}, {}} {}

    void run() {
        analysis_.text = text_;
        reserveLists();
        nextTab_ = nextQuote_ = firstSplitByte(text_, TextForm::fileContents);
        split(text_, TextForm::fileContents, *this);
        findTextTraps();
        gatherFindings();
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
    enum class Pending { nothing, print, exit };

    // Room for the words, statements, findings and effects of most texts, made once: growing
    // the lists would fault in twice the memory, and fresh memory is what costs most here.
    // Room that a text does not fill is never touched.
    void reserveLists() {
        reserveLarge(analysis_.words, text_.size() / 4);
        reserveLarge(analysis_.statements, text_.size() / 16);
        reserveLarge(analysis_.findings, text_.size() / 16);
        reserveLarge(analysis_.effects, text_.size() / 16);
    }
    template <class Item>
    static void reserveLarge(std::vector<Item>& list, std::size_t count) {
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
        // Only a word with a tab or a quote, or one that line feeds cut, can hold a trap.
        if (cut || holdsTrapByte(range)) findTrapsIn(index);
    }

    // Only an operand is classified here: whether a word is print or exit is told from its
    // bytes, and an editor asks for the classes of the few words it shows.
    void followWord(AnalysedWord& word, std::size_t index, const SplitEvent& event, std::string_view bytes, bool canReadAhead) {
        const ByteRange range = word.range;
        if (pending_ != Pending::nothing) {
            word.role = WordRole::operand;
            closeInertRun(index);
            const Pending taken = std::exchange(pending_, Pending::nothing);
            if (takeOperand(taken, index, bytes, classifyWord(bytes))) {
                ended_ = true;
                reachableEnd_ = analysis_.reachableEnd = range.end;
            }
        } else if (isStatementWord(event, canReadAhead)) {
            word.role = WordRole::statement;
            closeInertRun(index);
            pending_ = bytes.size() == 5 ? Pending::print : Pending::exit;
            keywordWord_ = index;
        } else if (!inertOpen_) {
            inertOpen_ = true;
            inertStart_ = index;
        }
    }

    void endStatement(std::size_t semicolonEnd) {
        std::vector<AnalysedStatement>& statements = analysis_.statements;
        if (!statementOpen_) statements.push_back({{semicolonEnd - 1, semicolonEnd}, analysis_.words.size(), 0});
        statements.back().range.end = std::max(statements.back().range.end, semicolonEnd);
        statementOpen_ = false;
        if (pending_ == Pending::nothing) return;
        pending_ = Pending::nothing;
        found_.ofTheRun.push_back({"missing-value", Severity::warning, Finding::Recipe::endsWithoutValue, false,
                                   analysis_.words[keywordWord_].range, 0});
    }

    // The run of words of no effect that is open, if one is, ends before the word at `end`.
    void closeInertRun(std::size_t end) {
        if (!inertOpen_) return;
        inertOpen_ = false;
        const std::vector<AnalysedWord>& words = analysis_.words;
        found_.inertRuns.push_back({"no-effect", Severity::hint, Finding::Recipe::inertRun, true,
                                    {words[inertStart_].range.begin, words[end - 1].range.end}, end - inertStart_});
    }

    // A diagnostic made whole when found, for the few that need more than their range to make.
    Diagnostic& addWhole(std::vector<Finding>& list, Diagnostic diagnostic) {
        list.push_back({diagnostic.code, diagnostic.severity, Finding::Recipe::whole, diagnostic.unnecessary, diagnostic.range,
                        analysis_.wholeDiagnostics.size()});
        return analysis_.wholeDiagnostics.emplace_back(std::move(diagnostic));
    }

    // The operand at `index` of a pending print or exit, taken by the rule the run follows;
    // answers whether the run ends there.
    bool takeOperand(Pending pending, std::size_t index, std::string_view bytes, const TokenView& token) {
        const ByteRange range = analysis_.words[index].range;
        const keywords statement = pending == Pending::print ? PRINT : EXIT;
        const Finding::Recipe recipe = statement == PRINT ? Finding::Recipe::operandOfPrint : Finding::Recipe::operandOfExit;
        const auto note = [&](std::string_view code, Severity severity) {
            found_.ofTheRun.push_back({code, severity, recipe, false, range, 0});
        };
        char scratch[32];
        const OperandOutcome outcome = vorn::takeOperand(statement, token, scratch);
        if (outcome.kind != OperandOutcome::fails && isPartialNumber(bytes, token.type)) note("partial-number", Severity::warning);
        switch (outcome.kind) {
            case OperandOutcome::fails:
                note(outcome.notAValue ? "missing-value" : "unsupported-value", Severity::error);
                analysis_.effects.push_back({Effect::error, messageOf("Error: ", outcome.text), 0, index});
                return false;
            case OperandOutcome::prints:
                analysis_.effects.push_back({Effect::printed, std::string(outcome.text), 0, index});
                return false;
            case OperandOutcome::exits:
                if (outcome.status < 0 || outcome.status > 255) note("exit-status-range", Severity::warning);
                analysis_.effects.push_back({Effect::exit, "", outcome.status, index});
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
        const ByteRange rest{words[operand + 1].range.begin, words.back().range.end};
        const std::string ending = std::string(analysis_.bytesOf(words[keywordWord_])) + " " + std::string(analysis_.bytesOf(words[operand]));
        addWhole(found_.ofTheRun, {"unreachable", Severity::hint, rest, messageOf("never runs: the run ends at ", Quoted{ending}, " before it"),
                                   true, {removal("Remove the code that never runs", rest)}});
    }

    Diagnostic& addOfTheText(std::string_view code, ByteRange range, std::string message) {
        return addWhole(found_.ofTheText, {code, Severity::warning, range, std::move(message), false, {}});
    }

    // Traps of the text as a whole: a byte-order mark, carriage returns.
    void findTextTraps() {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        const std::size_t first = firstSplitByte(text_, TextForm::fileContents);
        // At the file's start, or right after a "#!" line: either way the first word holds it.
        const std::size_t mark = text_.starts_with(byteOrderMark) ? 0 : first;
        if (text_.substr(mark).starts_with(byteOrderMark)) {
            const std::string firstWord = analysis_.words.empty() ? std::string("which")
                                                                   : messageOf(Quoted{analysis_.bytesOf(analysis_.words.front())});
            addOfTheText("byte-order-mark", {mark, mark + 3},
                         messageOf(mark == 0 ? "the file starts with" : "the #! line is followed by",
                                   " a UTF-8 byte-order mark: it becomes part of the first word, ", firstWord,
                                   ", and that statement does nothing it would otherwise do"))
                .fixes.push_back({"Remove the byte-order mark", {{{mark, mark + 3}, ""}}, true});
        }
        const std::string_view scanned = text_.substr(first, std::min(text_.size(), reachableEnd_) - first);
        const auto returns = static_cast<std::size_t>(std::count(scanned.begin(), scanned.end(), '\r'));
        if (returns != 0) {
            const std::size_t firstReturn = first + scanned.find('\r');
            found_.ofTheText.push_back({"carriage-return", Severity::warning, Finding::Recipe::carriageReturns, false,
                                        {firstReturn, firstReturn + 1}, returns});
        }
    }

    // Whether [range) holds a tab or a quote. The next of each in the text is known, and looked
    // for again once the words pass it, so the text is searched once.
    bool holdsTrapByte(ByteRange range) {
        return nextAt(nextTab_, '\t', range.begin) < range.end || nextAt(nextQuote_, '"', range.begin) < range.end;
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
        const auto note = [&](std::string_view code, ByteRange at) {
            found_.ofWords.push_back({code, Severity::warning, Finding::Recipe::ofWord, false, at, index});
        };
        for (const std::size_t at : traps_.lineBreaks) note("literal-line-break", {at, at + 1});
        if (!traps_.joins.empty()) note("joined-words", range);
        if (!traps_.tabs.empty()) note("tab-in-word", {traps_.tabs.front(), traps_.tabs.front() + 1});
        if (traps_.openLiteral) openLiteral_ = OpenLiteral{index, *traps_.openLiteral};
    }

    void noteUnterminated(std::size_t literalStart) {
        const std::size_t close = lineEndBefore(text_, literalStart, std::min(text_.find('\n', literalStart), text_.size()));
        addWhole(found_.ofWords, {"unterminated-literal", Severity::warning, {literalStart, text_.size()},
                                  "this literal is never closed: it runs to the end of the program", false,
                                  {{"Close the literal at the end of its line", {{{close, close}, "\""}}, false}}});
    }

    // The text's and the words' findings merged into the pass's, in the order of their starts
    // and among equals in the order of Findings. The words' alone may be out of order.
    void gatherFindings() {
        const auto byBegin = [](const Finding& a, const Finding& b) { return a.range.begin < b.range.begin; };
        std::stable_sort(found_.ofWords.begin(), found_.ofWords.end(), byBegin);
        std::vector<Finding> others;
        others.reserve(found_.ofTheText.size() + found_.ofWords.size());
        std::merge(found_.ofTheText.begin(), found_.ofTheText.end(), found_.ofWords.begin(), found_.ofWords.end(),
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

    std::string_view text_;
    Analysis& analysis_;
    Findings found_;
    bool statementOpen_ = false;
    Pending pending_ = Pending::nothing;
    std::size_t keywordWord_ = 0;     // the print or exit pending, or the one that ended the run
    bool inertOpen_ = false;
    std::size_t inertStart_ = 0;      // the first word of the open run of words of no effect
    bool ended_ = false;              // an exit ended the run: the words after it only stored
    std::size_t reachableEnd_ = static_cast<std::size_t>(-1);
    std::size_t nextTab_ = 0;    // the first tab from the word looked at on
    std::size_t nextQuote_ = 0;  // the first quote from there on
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
    analysis.wholeDiagnostics.clear();
    analysis.effects.clear();
    analysis.exitStatus.reset();
    analysis.reachableEnd = static_cast<std::size_t>(-1);
    analysis.cutWords.clear();
    Analyser(fileContents, analysis).run();
}

std::string_view Analysis::bytesOf(const AnalysedWord& word) const {
    if (!word.cut) return text.substr(word.range.begin, word.range.end - word.range.begin);
    const auto found = std::lower_bound(cutWords.begin(), cutWords.end(), word.range.begin,
                                        [](const CutWord& cutWord, std::size_t begin) { return cutWord.begin < begin; });
    return found->bytes;
}

TokenView Analysis::tokenOf(const AnalysedWord& word) const { return classifyWord(bytesOf(word)); }

Diagnostic Analysis::diagnosticOf(const Finding& finding) const {
    Diagnostic made{finding.code, finding.severity, finding.range, {}, finding.unnecessary, {}};
    switch (finding.recipe) {
        case Finding::Recipe::whole:
            return wholeDiagnostics[finding.detail];
        case Finding::Recipe::inertRun:
            if (finding.detail == 1) {
                made.message = messageOf(Quoted{bytesIn(text, finding.range)}, " has no effect: only print and exit do anything");
            } else {
                made.message = messageOf(std::to_string(finding.detail), " words have no effect: only print and exit do anything");
            }
            made.fixes.push_back(removal(finding.detail == 1 ? "Remove the word" : "Remove the words", finding.range));
            break;
        case Finding::Recipe::ofWord:
            describeWordTrap(*this, finding.detail, made);
            break;
        case Finding::Recipe::carriageReturns:
            describeCarriageReturns(*this, finding.detail, made);
            break;
        case Finding::Recipe::endsWithoutValue:
            made.message = messageOf(bytesIn(text, finding.range), " ends its statement without a value, so it does nothing");
            break;
        case Finding::Recipe::operandOfPrint:
        case Finding::Recipe::operandOfExit:
            made.message = operandMessage(text, finding.code, finding.recipe == Finding::Recipe::operandOfPrint ? PRINT : EXIT,
                                          finding.range);
            break;
    }
    return made;
}

std::vector<Diagnostic> Analysis::diagnostics() const {
    std::vector<Diagnostic> made;
    made.reserve(findings.size());
    for (const Finding& finding : findings) made.push_back(diagnosticOf(finding));
    return made;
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

// The edits taken are kept by their starts, so that a fix is checked against its neighbours
// only: a large file has hundreds of thousands.
std::vector<Edit> preferredEdits(const Analysis& analysis, const std::function<bool(std::string_view code)>& wanted) {
    std::multimap<std::size_t, Edit> taken;
    // Whether `edit` overlaps one taken, or starts where one does.
    const auto overlaps = [&taken](const Edit& edit) {
        const auto after = taken.lower_bound(edit.range.begin);
        if (after != taken.end() && (after->first == edit.range.begin || after->first < edit.range.end)) return true;
        return after != taken.begin() && edit.range.begin < std::prev(after)->second.range.end;
    };
    for (const Finding& finding : analysis.findings) {
        // Only the traps of the text and of words have fixes evident enough to prefer.
        const bool mayHavePreferred = finding.recipe == Finding::Recipe::whole || finding.recipe == Finding::Recipe::ofWord ||
                                      finding.recipe == Finding::Recipe::carriageReturns;
        if (!mayHavePreferred || (wanted && !wanted(finding.code))) continue;
        for (const Fix& fix : analysis.diagnosticOf(finding).fixes) {
            if (!fix.preferred || std::any_of(fix.edits.begin(), fix.edits.end(), overlaps)) continue;
            for (const Edit& edit : fix.edits) taken.emplace(edit.range.begin, edit);
        }
    }
    std::vector<Edit> edits;
    edits.reserve(taken.size());
    for (const auto& [begin, edit] : taken) edits.push_back(edit);
    return edits;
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
    shown.reserve(text.size() + controlBytesIn(text) + (cut ? 3 : 0));
    appendShown(shown, text);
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
