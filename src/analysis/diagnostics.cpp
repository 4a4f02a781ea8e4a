// Findings made whole: the message of each, said in the words of what the run does with the
// text, and the fixes that mend it; and the edits that tools apply.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "analysis/analysis.h"
#include "analysis/traps.h"
#include "operand_rule.h"
#include "parser/literal_state.h"
#include "parser/numbers.h"
#include "parser/parser.h"
#include "parser/splitter.h"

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

// The message of the carriage returns, `count` of them, the first at the finding's start, and
// with `withFix` their fix.
void describeCarriageReturns(const Analysis& analysis, std::size_t count, bool withFix, Diagnostic& diagnostic) {
    diagnostic.message = messageOf(std::to_string(count), count == 1 ? " carriage return is" : " carriage returns are",
                                   " in words (CRLF line ends?): a carriage return is a byte like a letter, so ",
                                   whatReturnsMake(analysis, diagnostic.range.begin));
    if (!withFix) return;
    const std::size_t from = firstSplitByte(analysis.text, TextForm::fileContents);
    const std::size_t to = std::min(analysis.text.size(), analysis.reachableEnd);
    if (std::optional<Fix> fix = lineEndsToLineFeeds(analysis.text, from, to)) diagnostic.fixes.push_back(std::move(*fix));
}

// The mark at the finding's start joins the first word.
void describeByteOrderMark(const Analysis& analysis, Diagnostic& diagnostic) {
    const std::string firstWord = analysis.words.empty() ? std::string("which") : messageOf(Quoted{analysis.bytesOf(analysis.words.front())});
    diagnostic.message = messageOf(diagnostic.range.begin == 0 ? "the file starts with" : "the #! line is followed by",
                                   " a UTF-8 byte-order mark: it becomes part of the first word, ", firstWord,
                                   ", and that statement does nothing it would otherwise do");
    diagnostic.fixes.push_back({"Remove the byte-order mark", {{diagnostic.range, ""}}, true});
}

// The words after the operand at `operand`, which ends the run with the exit just before it.
void describeUnreachable(const Analysis& analysis, std::size_t operand, Diagnostic& diagnostic) {
    const std::string ending =
        std::string(analysis.bytesOf(analysis.words[operand - 1])) + " " + std::string(analysis.bytesOf(analysis.words[operand]));
    diagnostic.message = messageOf("never runs: the run ends at ", Quoted{ending}, " before it");
    diagnostic.fixes.push_back(removal("Remove the code that never runs", diagnostic.range));
}

// The diagnostic of `finding`; without `withFixes`, the fix of the carriage returns, which takes
// a scan of the whole text, is left out (the others cost no more than their word).
Diagnostic made(const Analysis& analysis, const Finding& finding, bool withFixes) {
    const std::string_view text = analysis.text;
    Diagnostic made{finding.code, finding.severity, finding.range, {}, finding.unnecessary, {}};
    switch (finding.recipe) {
        case Finding::Recipe::inertRun:
            if (finding.detail == 1) {
                made.message = messageOf(Quoted{bytesIn(text, finding.range)}, " has no effect: only print and exit do anything");
            } else {
                made.message = messageOf(std::to_string(finding.detail), " words have no effect: only print and exit do anything");
            }
            made.fixes.push_back(removal(finding.detail == 1 ? "Remove the word" : "Remove the words", finding.range));
            break;
        case Finding::Recipe::wordTrap:
            describeWordTrap(analysis, finding.detail, made);
            break;
        case Finding::Recipe::carriageReturns:
            describeCarriageReturns(analysis, finding.detail, withFixes, made);
            break;
        case Finding::Recipe::endsWithoutValue:
            made.message = messageOf(bytesIn(text, finding.range), " ends its statement without a value, so it does nothing");
            break;
        case Finding::Recipe::operandOfPrint:
        case Finding::Recipe::operandOfExit:
            made.message = operandMessage(text, finding.code, finding.recipe == Finding::Recipe::operandOfPrint ? PRINT : EXIT,
                                          finding.range);
            break;
        case Finding::Recipe::byteOrderMark:
            describeByteOrderMark(analysis, made);
            break;
        case Finding::Recipe::unreachable:
            describeUnreachable(analysis, finding.detail, made);
            break;
        case Finding::Recipe::openLiteral: {
            const std::size_t start = finding.range.begin;
            const std::size_t close = lineEndBefore(text, start, std::min(text.find('\n', start), text.size()));
            made.message = "this literal is never closed: it runs to the end of the program";
            made.fixes.push_back({"Close the literal at the end of its line", {{{close, close}, "\""}}, false});
            break;
        }
    }
    return made;
}

}  // namespace

Diagnostic Analysis::diagnosticOf(const Finding& finding) const { return made(*this, finding, true); }

std::string Analysis::messageOf(const Finding& finding) const { return made(*this, finding, false).message; }

std::vector<Diagnostic> Analysis::diagnostics() const {
    std::vector<Diagnostic> made;
    made.reserve(findings.size());
    for (const Finding& finding : findings) made.push_back(diagnosticOf(finding));
    return made;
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
        const bool mayHavePreferred = finding.recipe == Finding::Recipe::byteOrderMark ||
                                      finding.recipe == Finding::Recipe::wordTrap || finding.recipe == Finding::Recipe::carriageReturns;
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

}  // namespace vorn
