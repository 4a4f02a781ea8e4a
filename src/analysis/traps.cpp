// The scan of a word's raw bytes for what the run reads otherwise than it looks.
#include "analysis/traps.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/utf8.h"
#include "parser/classifier.h"
#include "parser/literal_state.h"
#include "parser/numbers.h"

namespace vorn {

namespace {

// An ASCII letter or digit: a keyword's or a number's, which has no forms to choose.
bool isAsciiAlphanumeric(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// Longer words are no keyword, and no number a lookalike digit is met in.
constexpr std::size_t longestLookalikeWord = 64;

// (A piece of carriage returns alone is what a CRLF line end leaves before a statement, which
// the carriage-return warning covers; an empty one, of a line with nothing else, joins nothing
// new.)
bool joinsNothing(std::string_view text, std::size_t begin, std::size_t end) {
    return text.substr(begin, end - begin).find_first_not_of('\r') == std::string_view::npos;
}

// A character joins the run of its kind that ends where it starts, so that a run is told once.
// Only kinds whose fix is the same for every character run together: spaces, invisible
// characters and direction controls.
void addCharacter(std::vector<WordTraps::Character>& characters, WordTraps::Character character) {
    const LookalikeKind kind = character.lookalike->kind;
    const bool runs = kind == LookalikeKind::space || kind == LookalikeKind::invisible || kind == LookalikeKind::direction;
    if (runs && !characters.empty()) {
        WordTraps::Character& last = characters.back();
        if (last.at + last.length == character.at && last.lookalike->kind == kind) {
            last.length += character.length;
            return;
        }
    }
    characters.push_back(character);
}

}  // namespace

bool isPartialNumber(std::string_view bytes, valtype type) {
    return (type == INT || type == DEC) && numberPrefixLength(bytes, type) < bytes.size();
}

std::size_t lineEndBefore(std::string_view text, std::size_t begin, std::size_t lineFeed) {
    while (lineFeed > begin && text[lineFeed - 1] == '\r') --lineFeed;
    return lineFeed;
}

std::size_t nextHighByte(std::string_view text, std::size_t from) {
    constexpr std::uint64_t highBits = 0x8080808080808080;
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + at, sizeof block);
        if ((block & highBits) != 0) break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

std::optional<std::string> codeLookingLike(std::string_view bytes) {
    std::string ascii;
    bool lookalike = false;
    for (std::size_t at = 0; at < bytes.size() && ascii.size() <= longestLookalikeWord;) {
        const DecodedChar decoded = decodeUtf8(bytes, at);
        at += decoded.length;
        if (decoded.code == '\n') continue;  // dropped, as the run drops it
        const Lookalike* character = decoded.valid ? lookalikeOf(decoded.code) : nullptr;
        if (character != nullptr && (character->kind == LookalikeKind::letter || character->kind == LookalikeKind::digit)) {
            ascii += character->ascii;
            lookalike = true;
        } else if (decoded.code < 0x80) {
            ascii += static_cast<char>(decoded.code);
        } else {
            return std::nullopt;
        }
    }
    if (!lookalike || ascii.empty() || ascii.size() > longestLookalikeWord) return std::nullopt;
    const TokenView token = classifyWord(ascii);
    if (token.keyword != VALUE) return ascii;
    const bool wholeNumber = (token.type == INT || token.type == DEC) && !isPartialNumber(ascii, token.type);
    return wholeNumber ? std::optional<std::string>(ascii) : std::nullopt;
}

bool isMarkedKeyword(std::string_view bytes) {
    std::string letters;
    bool marked = false;
    for (std::size_t at = 0; at < bytes.size() && letters.size() <= 6;) {
        const DecodedChar decoded = decodeUtf8(bytes, at);
        at += decoded.length;
        if (decoded.code == '\n') continue;
        if (decoded.valid && decoded.code >= 0x80 && isCombiningMark(decoded.code) && !letters.empty()) {
            marked = true;
        } else if (decoded.code < 0x80) {
            letters += static_cast<char>(decoded.code);
        } else {
            return false;
        }
    }
    return marked && classifyWord(letters).keyword != VALUE;
}

void scanWord(std::string_view text, ByteRange range, WordTraps& traps) {
    traps.lineBreaks.clear();
    traps.joins.clear();
    traps.tabs.clear();
    traps.shieldedTabs.clear();
    traps.characters.clear();
    traps.lookalikeQuotes.clear();
    bool lookalikeLetters = false;
    bool marks = false;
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
        const bool shielded = state.escaped;
        const bool wasInString = state.inString;
        if (static_cast<unsigned char>(byte) >= 0x80) {
            const DecodedChar decoded = decodeUtf8(text.substr(0, range.end), at);
            const Lookalike* lookalike = decoded.valid ? lookalikeOf(decoded.code) : nullptr;
            if (lookalike != nullptr) {
                // A backslash shields a lookalike as it would the ASCII character, but what
                // shows as nothing stays unseen after one too.
                const bool outside = !wasInString && (!shielded || lookalike->kind == LookalikeKind::invisible);
                if (lookalike->kind == LookalikeKind::quote) traps.lookalikeQuotes.push_back(at);
                if (lookalike->kind == LookalikeKind::letter || lookalike->kind == LookalikeKind::digit) {
                    lookalikeLetters = true;
                } else if (lookalike->kind == LookalikeKind::variation) {
                    // After an ASCII letter or digit, which has no forms, it shows as nothing.
                    if (outside && at > range.begin && isAsciiAlphanumeric(text[at - 1])) traps.characters.push_back({at, decoded.length, lookalike});
                } else if (lookalike->kind == LookalikeKind::direction || outside) {
                    addCharacter(traps.characters, {at, decoded.length, lookalike});
                }
            } else if (decoded.valid && !wasInString && isCombiningMark(decoded.code)) {
                marks = true;
            }
            // No byte of a character past ASCII is a quote or a backslash: only a shield ends.
            state.take(byte);
            at += decoded.length - 1;
            continue;
        }
        if ((byte == '\v' || byte == '\f') && !wasInString && !shielded) addCharacter(traps.characters, {at, 1, lookalikeOf(static_cast<char32_t>(byte))});
        state.take(byte);
        if (!wasInString && state.inString) {
            literalStart = at;
            brokenLiteral = false;  // each literal is told of once
        }
        // A tab right after a backslash is shielded, and still outside a literal.
        if (byte == '\t' && !state.inString) (shielded ? traps.shieldedTabs : traps.tabs).push_back(at);
    }
    traps.openLiteral = state.inString ? std::optional<std::size_t>(literalStart) : std::nullopt;
    const std::string_view bytes = text.substr(range.begin, range.end - range.begin);
    traps.codeLookalike = lookalikeLetters ? codeLookingLike(bytes) : std::nullopt;
    traps.markedKeyword = marks && isMarkedKeyword(bytes);
}

}  // namespace vorn
