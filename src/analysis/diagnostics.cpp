// Findings made whole: the message of each, said in the words of what the run does with the
// text, and the fixes that mend it; and the edits that tools apply.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "analysis/analysis.h"
#include "analysis/evidence.h"
#include "analysis/stretch.h"
#include "analysis/line_ends.h"
#include "analysis/lookalikes.h"
#include "analysis/utf8.h"
#include "analysis/traps.h"
#include "operand_rule.h"
#include "parser/literal_state.h"
#include "parser/numbers.h"
#include "parser/classifier.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

// A piece of a message shown between backquotes, as the tools show text: nothing in it drives
// a terminal, and a long one is cut, so that a message stays a few hundred bytes.
struct Quoted {
    std::string_view text;
};

// The same without the backquotes, for a piece made from the text that reads as plain words
// (what a word in lookalike letters looks like).
struct Shown {
    std::string_view text;
};

constexpr std::size_t quotedCharacters = 80;

std::size_t roomFor(std::string_view text) { return text.size(); }
std::size_t roomFor(Quoted quoted) { return std::min(quoted.text.size(), quotedCharacters * 4) + 8; }
std::size_t roomFor(Shown shown) { return std::min(shown.text.size(), quotedCharacters * 4) + 8; }
void appendPiece(std::string& to, std::string_view text) { to += text; }
void appendPiece(std::string& to, Quoted quoted) {
    to += '`';
    to += shownText(quoted.text, quotedCharacters);
    to += '`';
}
void appendPiece(std::string& to, Shown shown) { to += shownText(shown.text, quotedCharacters); }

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

// A fix that removes `range`, offered only: what looks dead may be what was meant.
Fix removal(std::string_view title, ByteRange range) { return {title, {{range, ""}}, false}; }

// The message of a finding about the operand at `range` of `statement`, made again from the
// operand as the pass found it.
std::string operandMessage(std::string_view text, Code code, keywords statement, ByteRange range) {
    const std::string bytes = bytesIn(text, range);
    const TokenView token = classifyWord(bytes);
    char scratch[32];
    const OperandOutcome outcome = takeOperand(statement, token, scratch);
    const std::string_view name = statement == PRINT ? "print" : "exit";
    if (code == Code::missingValue) {
        return messageOf(Quoted{bytes}, " is a keyword, not a value: ", name, " writes \"Error: ", outcome.text, "\"");
    }
    if (code == Code::unsupportedValue) {
        return messageOf(statement == PRINT ? "print cannot write it" : "exit needs an integer", ", and ", Quoted{bytes}, " is ",
                         kindName(token.type), ": the run writes \"Error: ", outcome.text, "\"");
    }
    const std::string seen = std::to_string(outcome.status & 0xff);
    if (code == Code::exitStatusRange) {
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

// Whether a backslash shields the byte at each of `places` (ascending) of the word at `range`,
// as the run reads it: without its line feeds. What is put there would be shielded too.
std::vector<bool> shieldedAt(std::string_view text, ByteRange range, const std::vector<std::size_t>& places) {
    std::vector<bool> shielded;
    LiteralState state;
    std::size_t at = range.begin;
    for (const std::size_t place : places) {
        for (; at < place; ++at) {
            if (text[at] != '\n') state.take(text[at]);
        }
        shielded.push_back(state.escaped);
    }
    return shielded;
}

// Where a line that holds a print or exit and its value, and no `;`, joins the next one that
// starts with a keyword: the word that holds the value, the operand of that print or exit, and
// the next line's first piece have one line feed, which no backslash shields. Only the operand
// is asked about: whether a word after it completes a statement depends on the words before,
// which may lie in the part before when a long statement is analysed in parts; the lines after
// are mended pass after pass, each line's value the operand once the line before is mended.
std::optional<std::size_t> missingSemicolonIn(const Analysis& analysis, std::size_t index, WordTraps& traps) {
    const std::string_view text = analysis.text;
    const AnalysedWord& word = analysis.words[index];
    if (word.role != WordRole::operand) return std::nullopt;
    scanWord(text, word.range, traps);
    if (traps.joins.size() != 1 || shieldedAt(text, word.range, traps.joins).front()) return std::nullopt;
    const std::size_t join = traps.joins.front();
    const std::size_t lineFeed = text.find('\n', join);
    // What follows, as the run reads it: empty lines between join nothing.
    std::string after(text.substr(lineFeed + 1, word.range.end - lineFeed - 1));
    std::erase(after, '\n');
    if (after.empty() || classifyWord(after).keyword == VALUE) return std::nullopt;
    return join;
}

// The longest a line's statement is read to find whether its `;` is missing too: a run of lines
// pasted without them is mended line by line, each read from the `;` put before it on.
constexpr std::size_t lineReadAtMost = 4096;

// The places of the `;`s missing from a run of lines, the first at `join`: once one is put
// in, the next line is a statement of its own, and its `;` is missing too where its print or
// exit and value join the line after it, which starts with a keyword.
std::vector<std::size_t> missingSemicolonsFrom(std::string_view text, std::size_t join) {
    std::vector<std::size_t> joins{join};
    for (;;) {
        const std::size_t from = joins.back();
        const std::size_t to = stretchEndFrom(text, from, 1);
        if (to - from > lineReadAtMost) break;
        std::string next = " ";  // read as what follows the `;` put in
        next.append(text.substr(from, to - from));
        const Analysis line = analyse(next);
        if (line.words.size() < 2 || line.words[0].role != WordRole::statement) break;
        WordTraps traps;
        const std::optional<std::size_t> nextJoin = missingSemicolonIn(line, 1, traps);
        if (!nextJoin) break;
        joins.push_back(from + *nextJoin - 1);
    }
    return joins;
}

// A word that line feeds join: when its first piece completes a print or exit and the one
// after is a keyword, the ; that ends the statement is what is missing (and so it is of the
// lines after it that do the same). A blank separates the
// pieces in any case.
// Nothing is put where a backslash would shield it: there it would join the pieces all the same.
void describeJoinedWords(const Analysis& analysis, std::size_t index, std::string_view bytes,
                         const std::vector<std::size_t>& joins, Diagnostic& diagnostic) {
    const std::string_view text = analysis.text;
    const AnalysedWord& word = analysis.words[index];
    diagnostic.message = messageOf("a line feed does not separate words: the pieces on these lines are one word, ", Quoted{bytes});
    const std::vector<bool> shielded = shieldedAt(text, word.range, joins);
    Fix blanks{"Separate the words with a blank", {}, false};
    for (std::size_t i = 0; i < joins.size(); ++i) {
        if (!shielded[i]) blanks.edits.push_back({{joins[i], joins[i]}, " "});
    }
    WordTraps traps;
    if (const std::optional<std::size_t> join = missingSemicolonIn(analysis, index, traps)) {
        const std::string_view before = text.substr(word.range.begin, *join - word.range.begin);
        diagnostic.message += messageOf(": is a `;` missing after ", Quoted{before}, "?");
        diagnostic.message += " With it, the next line is a statement of its own, which runs";
        Fix semicolons{"Insert the missing `;`", {}, true};
        for (const std::size_t at : missingSemicolonsFrom(text, *join)) semicolons.edits.push_back({{at, at}, ";"});
        if (semicolons.edits.size() > 1) semicolons.title = "Insert the missing `;` on each line";
        diagnostic.fixes.push_back(std::move(semicolons));
    }
    if (!blanks.edits.empty()) diagnostic.fixes.push_back(std::move(blanks));
}

// "U+00A0 NO-BREAK SPACE": how a message names a character of the table.
std::string characterName(const Lookalike& lookalike) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X ", static_cast<unsigned>(lookalike.code));
    std::string name = code + std::string(lookalike.name);
    if (lookalike.code == 0xFEFF) name += " (a byte-order mark)";
    return name;
}

// The character of the table at `at`, if one stands there.
const Lookalike* lookalikeAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return nullptr;
    const DecodedChar decoded = decodeUtf8(text, at);
    return decoded.valid ? lookalikeOf(decoded.code) : nullptr;
}

// The quote that pairs with the lookalike quote at `at`: the next lookalike quote after it, or
// the one before it, on its line (a " bounds the search), as quotes pair in the analysis.
std::optional<ByteRange> partnerQuote(std::string_view text, std::size_t at, std::size_t length) {
    const auto isQuote = [text](std::size_t i) {
        const Lookalike* lookalike = lookalikeAt(text, i);
        return lookalike != nullptr && lookalike->kind == LookalikeKind::quote;
    };
    for (std::size_t i = at + length; i < text.size() && text[i] != '\n' && text[i] != '"'; ++i) {
        if (isQuote(i)) return ByteRange{i, i + decodeUtf8(text, i).length};
    }
    for (std::size_t i = at; i > 0 && text[i - 1] != '\n' && text[i - 1] != '"'; --i) {
        if (isQuote(i - 1)) return ByteRange{i - 1, i - 1 + decodeUtf8(text, i - 1).length};
    }
    return std::nullopt;
}

// A word that looks like a keyword or a number, in lookalike letters or digits: each is made
// the ASCII one it looks like.
void describeCodeLookalike(std::string_view text, const AnalysedWord& word, std::string_view bytes, Diagnostic& diagnostic) {
    const std::optional<std::string> ascii = codeLookingLike(bytes);
    const bool keyword = ascii && classifyWord(*ascii).keyword != VALUE;
    Fix fix{keyword ? "Spell the keyword in ASCII letters" : "Write the number in ASCII", {}, true};
    const Lookalike* first = nullptr;
    for (std::size_t i = word.range.begin; i < word.range.end;) {
        const DecodedChar decoded = decodeUtf8(text, i);
        const Lookalike* character = decoded.valid ? lookalikeOf(decoded.code) : nullptr;
        if (character != nullptr && (character->kind == LookalikeKind::letter || character->kind == LookalikeKind::digit)) {
            if (first == nullptr) first = character;
            fix.edits.push_back({{i, i + decoded.length}, std::string(character->ascii)});
        }
        i += decoded.length;
    }
    const std::string_view meant = ascii ? std::string_view(*ascii) : std::string_view("print");
    const std::string_view outcome = !keyword                          ? ", so the word is no number"
                                     : meant == "print" || meant == "exit" ? ", so the word does nothing"
                                                                         : ", so the word is no keyword";
    diagnostic.message = messageOf(Quoted{bytes}, " is not ", Shown{meant}, ": ", first ? characterName(*first) : "a letter", " is not ",
                                   first ? first->ascii : "", outcome);
    diagnostic.fixes.push_back(std::move(fix));
}

// A keyword whose letters carry combining marks: the fix that removes them is offered.
void describeMarkedKeyword(std::string_view text, const AnalysedWord& word, std::string_view bytes, Diagnostic& diagnostic) {
    Fix fix{"Remove the marks", {}, false};
    std::string letters;
    std::string firstMark;
    for (std::size_t i = word.range.begin; i < word.range.end;) {
        const DecodedChar decoded = decodeUtf8(text, i);
        if (decoded.valid && decoded.code >= 0x80 && isCombiningMark(decoded.code)) {
            if (firstMark.empty()) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(decoded.code));
                firstMark = code;
            }
            fix.edits.push_back({{i, i + decoded.length}, ""});
        } else if (decoded.code != '\n') {
            letters += static_cast<char>(decoded.code);
        }
        i += decoded.length;
    }
    diagnostic.message = messageOf(Quoted{bytes}, " is not ", letters, ": the combining mark ", firstMark,
                                   " on its letters makes it another word");
    diagnostic.fixes.push_back(std::move(fix));
}

// The run of like characters that a finding of a character starts with (one fix mends it
// whole), how many characters it holds, and how many more of the word's the finding stands
// for, past the most told one by one.
struct CharacterRun {
    ByteRange range;
    std::size_t count = 1;
    std::size_t more = 0;
};

CharacterRun runAt(std::string_view text, const AnalysedWord& word, ByteRange found) {
    WordTraps traps;
    scanWord(text, word.range, traps);
    for (std::size_t i = 0; i < traps.characters.size(); ++i) {
        const WordTraps::Character& character = traps.characters[i];
        if (character.at != found.begin) continue;
        CharacterRun run{{character.at, character.at + character.length}, 0, 0};
        for (std::size_t at = run.range.begin; at < run.range.end; at += decodeUtf8(text, at).length) ++run.count;
        if (i + 1 == charactersToldAWord) run.more = traps.characters.size() - charactersToldAWord;
        return run;
    }
    return {found, 1, 0};
}

// " (the first of 1000 in a row)" after the name of a run's first character.
std::string inARow(const CharacterRun& run) {
    return run.count == 1 ? std::string() : messageOf(" (the first of ", std::to_string(run.count), " in a row)");
}

// The second quote of a pair, where the finding at `found` is one: it ends with a lookalike quote
// past the first.
std::optional<ByteRange> pairedQuote(std::string_view text, ByteRange found) {
    std::size_t last = found.end;
    while (last > found.begin && (static_cast<unsigned char>(text[last - 1]) & 0xC0) == 0x80) --last;
    if (last == 0 || last - 1 <= found.begin) return std::nullopt;
    --last;  // the lead byte
    const Lookalike* lookalike = lookalikeAt(text, last);
    if (lookalike == nullptr || lookalike->kind != LookalikeKind::quote || last + decodeUtf8(text, last).length != found.end) return std::nullopt;
    return ByteRange{last, found.end};
}

// A character that looks like code and is not, shows as nothing, or turns the line; or a word
// that looks like a keyword or a number, in lookalike letters or digits.
void describeCharacter(const Analysis& analysis, const AnalysedWord& word, std::string_view bytes, Diagnostic& diagnostic) {
    const std::string_view text = analysis.text;
    const std::size_t at = diagnostic.range.begin;
    const Lookalike* character = lookalikeAt(text, at);
    if (character == nullptr || character->kind == LookalikeKind::letter || character->kind == LookalikeKind::digit) {
        describeCodeLookalike(text, word, bytes, diagnostic);
        return;
    }
    const CharacterRun run = runAt(text, word, diagnostic.range);
    const ByteRange range = run.range;
    const std::string name = characterName(*character) + inARow(run);
    switch (character->kind) {
        case LookalikeKind::space:
            diagnostic.message = messageOf(name, " is not a space: ", Quoted{bytes}, " is one word");
            diagnostic.fixes.push_back({"Change it to a space", {{range, " "}}, true});
            break;
        case LookalikeKind::semicolon:
            diagnostic.message = messageOf(name, " is not a semicolon: the statement goes on past it");
            diagnostic.fixes.push_back({"Change it to a semicolon", {{range, ";"}}, true});
            break;
        case LookalikeKind::quote: {
            // A pair is one finding that reaches to the second quote.
            const std::optional<ByteRange> paired = run.more == 0 ? pairedQuote(text, diagnostic.range) : std::nullopt;
            if (paired) {
                diagnostic.message = messageOf(name, " and ", characterName(*lookalikeAt(text, paired->begin)),
                                               " are not quotes: they open and close no literal, and ", Quoted{bytes}, " is a word");
            } else {
                diagnostic.message = messageOf(name, " is not a quote: it opens or closes no literal, and ", Quoted{bytes}, " is a word");
            }
            Fix quotes{"Change the quotes to \"", {{range, "\""}}, true};
            if (const std::optional<ByteRange> partner = paired ? paired : partnerQuote(text, range.begin, range.end - range.begin)) {
                quotes.edits.push_back({*partner, "\""});
                std::sort(quotes.edits.begin(), quotes.edits.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
            }
            diagnostic.fixes.push_back(std::move(quotes));
            break;
        }
        case LookalikeKind::variation:
        case LookalikeKind::invisible:
            diagnostic.message = messageOf(name, " shows as nothing, and is a byte of the word ", Quoted{bytes});
            if (shieldedAt(text, word.range, {range.begin}).front()) {
                // Removed, it would leave the backslash to shield the byte after it: offered only.
                diagnostic.message += ": the backslash before it shields its first byte";
                diagnostic.fixes.push_back(removal("Remove the invisible character", range));
            } else {
                diagnostic.fixes.push_back({"Remove the invisible character", {{range, ""}}, true});
            }
            break;
        case LookalikeKind::direction:
            diagnostic.message = messageOf(name, " turns the order in which the line is shown: the run reads ", Quoted{bytes},
                                           " in the order of its bytes");
            diagnostic.fixes.push_back(removal("Remove the direction control", range));
            break;
        case LookalikeKind::punctuation:
            diagnostic.message = messageOf(name, " is not ", character->ascii, ": it is a character of the word ", Quoted{bytes});
            diagnostic.fixes.push_back({"Change it to the ASCII character", {{range, std::string(character->ascii)}}, true});
            break;
        case LookalikeKind::backslash:
            diagnostic.message = messageOf(name, " is not a backslash: it shields nothing in ", Quoted{bytes});
            diagnostic.fixes.push_back({"Change it to a backslash", {{range, "\\"}}, true});
            break;
        case LookalikeKind::letter:
        case LookalikeKind::digit:
            break;
    }
    if (run.more != 0) {
        diagnostic.message += messageOf("; ", std::to_string(run.more), " more such characters of the word are told once this is fixed");
    }
}

// The message and fix of a finding in the word at `index`.
void describeWordTrap(const Analysis& analysis, std::size_t index, Diagnostic& diagnostic) {
    const AnalysedWord& word = analysis.words[index];
    const std::string_view bytes = analysis.bytesOf(word);
    if (diagnostic.code == Code::literalLineBreak) {
        diagnostic.message = messageOf("the line break inside this literal is dropped: ", Quoted{bytes}, " prints on one line");
        return;
    }
    if (diagnostic.code == Code::lookalike || diagnostic.code == Code::invisible || diagnostic.code == Code::directionControl) {
        describeCharacter(analysis, word, bytes, diagnostic);
        return;
    }
    if (diagnostic.code == Code::markedKeyword) {
        describeMarkedKeyword(analysis.text, word, bytes, diagnostic);
        return;
    }
    WordTraps traps;
    scanWord(analysis.text, word.range, traps);
    if (diagnostic.code == Code::joinedWords) {
        describeJoinedWords(analysis, index, bytes, traps.joins, diagnostic);
        return;
    }
    // tab-in-word. A tab after a backslash is shielded: a blank there would be shielded too and
    // separate nothing, while the word's bytes would change.
    diagnostic.message = messageOf("a tab does not separate words: ", Quoted{bytes}, " is one word");
    if (traps.tabs.empty()) return;
    Fix spaces{"Change the tab to a space", {}, true};
    for (const std::size_t at : traps.tabs) spaces.edits.push_back({{at, at + 1}, " "});
    diagnostic.fixes.push_back(std::move(spaces));
}

// What the carriage return at `offset` does to the word that holds it.
std::string whatReturnsMake(const Analysis& analysis, std::size_t offset) {
    const std::size_t index = firstWordEndingFrom(analysis.words, offset + 1);
    if (index == analysis.words.size()) return "it stands in a word";
    const std::string_view bytes = analysis.bytesOf(analysis.words[index]);
    std::string without(bytes);
    std::erase(without, '\r');
    if (without.empty()) return messageOf(Quoted{bytes}, " is a word of its own");
    if (classifyWord(without).keyword != VALUE) return messageOf(Quoted{bytes}, " is no keyword");
    return messageOf(Quoted{bytes}, " is not ", Quoted{without});
}

// Where the carriage returns' fix reads the text: from the first byte the run reads, and their
// count to where the run ends.
std::size_t lineEndsFrom(const Analysis& analysis) { return runsReturnsIn(analysis.text, analysis.reachableEnd).begin; }
std::size_t lineEndsTo(const Analysis& analysis) { return runsReturnsIn(analysis.text, analysis.reachableEnd).end; }

// How a diagnostic's fixes are made.
struct FixMaking {
    bool withFixes = true;
    bool checkEvidence = true;
    bool wholeTextEditsLeftOut = false;  // a fix of the whole text without its edits (Fix::editsLeftOut)
};

// The message of the carriage returns, `count` of them, the first at the finding's start, and
// their fix as `making` asks: with its edits, or with them left out, only checked whether it is
// evident (from the places of the carriage returns alone).
void describeCarriageReturns(const Analysis& analysis, std::size_t count, FixMaking making, Diagnostic& diagnostic) {
    Fix fix{"Change CRLF line ends to LF", {}, true};
    fix.editsLeftOut = making.withFixes && making.wholeTextEditsLeftOut;
    const bool placesKept = fix.editsLeftOut && making.checkEvidence;
    const bool editsMade = making.withFixes && !fix.editsLeftOut;
    DeletedPlaces places(placesKept ? analysis.text.size() : 0);
    // The message alone needs only the counts, which are kept once made.
    const bool countsKept = analysis.lineEnds && !placesKept && !editsMade;
    const CarriageReturnCounts ends = countsKept ? *analysis.lineEnds
                                     : lineEndsToLineFeeds(analysis.text, lineEndsFrom(analysis), lineEndsTo(analysis), [&](std::size_t at) {
                                           if (placesKept) places.add(at);
                                           if (editsMade) fix.edits.push_back({{at, at + 1}, ""});
                                       });
    analysis.lineEnds = ends;
    diagnostic.message = messageOf(std::to_string(count), count == 1 ? " carriage return is" : " carriage returns are",
                                   " in words (CRLF line ends?): a carriage return is a byte like a letter, so ",
                                   whatReturnsMake(analysis, diagnostic.range.begin));
    const bool fixes = ends.removed != 0;
    if (ends.inLiterals != 0) {
        diagnostic.message += messageOf(fixes ? "; the fix keeps " : "; no fix changes ", std::to_string(ends.inLiterals),
                                        " in literals or after a backslash, where the run keeps them as text");
    }
    if (ends.alone != 0 && fixes) {
        diagnostic.message += messageOf("; the fix keeps ", std::to_string(ends.alone), ends.alone == 1 ? " that ends no line" : " that end no line");
    }
    if (!making.withFixes || !fixes) return;
    if (placesKept) fix.preferred = !newFindingOfDeletions(analysis, places).has_value();
    diagnostic.fixes.push_back(std::move(fix));
}

// The mark at the finding's start joins the first word.
void describeByteOrderMark(const Analysis& analysis, Diagnostic& diagnostic) {
    const std::string firstWord = analysis.words.empty() ? std::string("which") : messageOf(Quoted{analysis.bytesOf(analysis.words.front())});
    const std::size_t marks = (diagnostic.range.end - diagnostic.range.begin) / 3;
    diagnostic.message = messageOf(diagnostic.range.begin == 0 ? "the file starts with" : "the #! line is followed by",
                                   marks == 1 ? " a UTF-8 byte-order mark: it becomes" : " UTF-8 byte-order marks: they become",
                                   " part of the first word, ", firstWord, ", and that statement does nothing it would otherwise do");
    diagnostic.fixes.push_back({marks == 1 ? "Remove the byte-order mark" : "Remove the byte-order marks", {{diagnostic.range, ""}}, true});
}

// The words after the operand at `operand`, which ends the run with the exit just before it.
void describeUnreachable(const Analysis& analysis, std::size_t operand, Diagnostic& diagnostic) {
    const std::string ending =
        std::string(analysis.bytesOf(analysis.words[operand - 1])) + " " + std::string(analysis.bytesOf(analysis.words[operand]));
    diagnostic.message = messageOf("never runs: the run ends at ", Quoted{ending}, " before it");
    diagnostic.fixes.push_back(removal("Remove the code that never runs", diagnostic.range));
}

// The diagnostic of `finding`; without `withFixes`, its message alone: the fixes are checked by
// analysing again what they change.
Diagnostic diagnosticMade(const Analysis& analysis, const Finding& finding, FixMaking making) {
    const bool withFixes = making.withFixes;
    const std::string_view text = analysis.text;
    Diagnostic made{finding.code, finding.severity, finding.range, {}, finding.unnecessary, {}, {}};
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
            describeCarriageReturns(analysis, finding.detail, making, made);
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
            // Closed and its statement ended, or the next line would join it; offered only
            // where that brings nothing new.
            Fix closing{"Close the literal and end the statement at the end of its line", {{{close, close}, "\";"}}, false};
            if (withFixes && !bringsNewFinding(analysis, closing.edits)) made.fixes.push_back(std::move(closing));
            break;
        }
    }
    if (!withFixes) {
        made.fixes.clear();
        return made;
    }
    // A fix is evident only where the text it makes has no error or warning it did not have.
    // (A fix whose edits are left out was checked as it was made.)
    for (Fix& fix : made.fixes) {
        if (fix.preferred && making.checkEvidence && !fix.editsLeftOut) fix.preferred = !bringsNewFinding(analysis, fix.edits);
    }
    return made;
}

}  // namespace

Diagnostic Analysis::diagnosticOf(const Finding& finding, bool checkEvidence) const {
    Diagnostic diagnostic = diagnosticMade(*this, finding, {true, checkEvidence, false});
    diagnostic.related = relatedOf(finding);
    return diagnostic;
}

Diagnostic Analysis::diagnosticToWrite(const Finding& finding, bool checkEvidence) const {
    Diagnostic diagnostic = diagnosticMade(*this, finding, {true, checkEvidence, true});
    diagnostic.related = relatedOf(finding);
    return diagnostic;
}

void Analysis::eachEditOf(const Finding& finding, std::size_t index, const std::function<void(const Edit&)>& each) const {
    if (finding.recipe == Finding::Recipe::carriageReturns) {
        if (index != 0) return;  // its one fix
        lineEndsToLineFeeds(text, lineEndsFrom(*this), lineEndsTo(*this), [&each](std::size_t at) { each(Edit{{at, at + 1}, ""}); });
        return;
    }
    const Diagnostic diagnostic = diagnosticMade(*this, finding, {true, false, false});
    if (index < diagnostic.fixes.size()) {
        for (const Edit& edit : diagnostic.fixes[index].edits) each(edit);
    }
}

std::string Analysis::messageOf(const Finding& finding) const { return diagnosticMade(*this, finding, {false, false, false}).message; }

std::vector<RelatedFinding> Analysis::relatedOf(const Finding& finding) const {
    std::vector<RelatedFinding> related;
    if (toldWithCause.empty() || &finding < findings.data() || &finding >= findings.data() + findings.size()) return related;
    const auto cause = static_cast<std::size_t>(&finding - findings.data());
    auto link = std::lower_bound(toldWithCause.begin(), toldWithCause.end(), cause,
                                 [](const ToldWithCause& told, std::size_t at) { return told.cause < at; });
    for (; link != toldWithCause.end() && link->cause == cause; ++link) {
        const Finding& consequence = findings[link->consequence];
        related.push_back({consequence.code, consequence.severity, consequence.range, messageOf(consequence)});
    }
    return related;
}

std::optional<std::size_t> Analysis::shownCauseOf(std::size_t index, const std::function<bool(const Finding&)>& shown) const {
    const auto link = std::lower_bound(toldWithCause.begin(), toldWithCause.end(), index,
                                       [](const ToldWithCause& told, std::size_t at) { return told.consequence < at; });
    if (link == toldWithCause.end() || link->consequence != index) return std::nullopt;
    if (shown && !shown(findings[link->cause])) return std::nullopt;
    return link->cause;
}

bool Analysis::showsAlone(std::size_t index, const std::function<bool(const Finding&)>& shown) const {
    return (!shown || shown(findings[index])) && !shownCauseOf(index, shown);
}

std::vector<Diagnostic> Analysis::diagnostics() const {
    std::vector<Diagnostic> made;
    made.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (showsAlone(i)) made.push_back(diagnosticOf(findings[i]));
    }
    return made;
}

std::string hintOf(const Analysis& analysis, const Effect& effect) {
    constexpr std::size_t longest = 50;  // characters
    std::string hint = "\u2192 ";
    // Backslashes doubled: what print writes may hold both a tab and the two characters \t.
    hint += effect.kind == Effect::exit ? "status " + std::to_string(effect.status & 0xff)
                                        : shownText(analysis.lineOf(effect), longest, Backslash::doubled);
    return hint;
}

}  // namespace vorn
