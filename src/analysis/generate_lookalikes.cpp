// Writes lookalike_tables.inc from ICU's Unicode security data: the characters whose NFKC form
// or confusable skeleton (UTS #39) is a character the language reads, and the combining marks.
//
//     generate_lookalikes OUTPUT
//
// Built only where ICU is found; the library holds the table it writes, never ICU.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What the language reads, by the kind of lookalike a character of each makes.
struct Target {
    std::string_view characters;
    std::string_view kind;
};
constexpr Target targets[] = {
    {"printexfu", "letter"},         // the letters of print, exit, fun, return and int
    {"0123456789-+.*/", "digit"},   // a number's characters, and the signs that are keywords
    {"(){},", "punctuation"},       // the bytes that are words of their own
    {"\"", "quote"},
    {";", "semicolon"},
    {"\\", "backslash"},
    {" ", "space"},
};

// Characters the data leaves out that read as the character in most fonts.
struct Listed {
    char32_t code;
    char ascii;
    std::string_view reason;
};
constexpr Listed listed[] = {
    {0x03B5, 'e', "Greek epsilon: the data takes it for a Latin epsilon; in a word of Latin letters it reads as e"},
    {0x03C4, 't', "Greek tau: the data leaves it out; in most fonts it is a small t without the hook"},
    {0x03C7, 'x', "Greek chi: the data leaves it out; in most fonts it is a Latin x"},
    {0x0442, 't', "Cyrillic te: the data leaves it out; in most fonts the small letter is a small-capital T"},
    {0x2800, ' ', "braille blank: no White_Space and no skeleton, yet it shows as a blank"},
    {0x201E, '"', "double low-9 quotation mark: its skeleton is two commas; in code it is a quote pasted from a text"},
    {0x204F, ';', "reversed semicolon: a semicolon turned about, which the data leaves out"},
    {0x301D, '"', "reversed double prime quotation mark: the data leaves it out; in CJK text it is a quote"},
    {0x301E, '"', "double prime quotation mark: as U+301D"},
    {0x301F, '"', "low double prime quotation mark: as U+301D"},
};

std::string utf8(const icu::UnicodeString& text) {
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

std::string name(char32_t code) {
    char buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(code), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    return U_SUCCESS(status) ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

class Mapper {
public:
    Mapper() {
        UErrorCode status = U_ZERO_ERROR;
        nfkc_ = icu::Normalizer2::getNFKCInstance(status);
        checker_ = uspoof_open(&status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "generate_lookalikes: ICU: %s\n", u_errorName(status));
            std::exit(1);
        }
    }
    ~Mapper() { uspoof_close(checker_); }
    Mapper(const Mapper&) = delete;
    Mapper& operator=(const Mapper&) = delete;

    std::string nfkc(char32_t code) const {
        UErrorCode status = U_ZERO_ERROR;
        return utf8(nfkc_->normalize(icu::UnicodeString(static_cast<UChar32>(code)), status));
    }
    std::string skeleton(char32_t code) const {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString result;
        uspoof_getSkeletonUnicodeString(checker_, 0, icu::UnicodeString(static_cast<UChar32>(code)), result, &status);
        return utf8(result);
    }

private:
    const icu::Normalizer2* nfkc_ = nullptr;
    USpoofChecker* checker_ = nullptr;
};

std::string_view kindOf(char ascii) {
    for (const Target& target : targets) {
        if (target.characters.find(ascii) != std::string_view::npos) return target.kind;
    }
    return {};
}

std::string escaped(char ascii) {
    return ascii == '"' ? "\\\"" : ascii == '\\' ? "\\\\" : std::string(1, ascii);
}

// The ASCII character a code point is a lookalike of, or 0: its NFKC form is that character, or
// its skeleton is the skeleton of that one ASCII character and of no other.
char lookalikeOf(const Mapper& mapper, char32_t code, const std::map<std::string, std::string>& asciiBySkeleton) {
    const std::string normal = mapper.nfkc(code);
    if (normal.size() == 1 && !kindOf(normal[0]).empty()) return normal[0];
    const auto found = asciiBySkeleton.find(mapper.skeleton(code));
    if (found == asciiBySkeleton.end() || found->second.size() != 1 || kindOf(found->second[0]).empty()) return 0;
    return found->second[0];
}

bool isCombiningMark(char32_t code) {
    const int8_t category = u_charType(static_cast<UChar32>(code));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_lookalikes OUTPUT\n");
        return 2;
    }
    const Mapper mapper;
    std::map<std::string, std::string> asciiBySkeleton;  // every printable ASCII character by its skeleton
    for (char32_t code = 0x20; code < 0x7F; ++code) asciiBySkeleton[mapper.skeleton(code)] += static_cast<char>(code);
    std::map<char32_t, char> table;
    for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (u_charType(static_cast<UChar32>(code)) == U_UNASSIGNED || u_charType(static_cast<UChar32>(code)) == U_SURROGATE) continue;
        if (const char ascii = lookalikeOf(mapper, code, asciiBySkeleton)) table[code] = ascii;
    }
    for (const Listed& entry : listed) {
        if (table.count(entry.code) != 0) {
            std::fprintf(stderr, "generate_lookalikes: U+%04X is in the data now: take it off the list\n", static_cast<unsigned>(entry.code));
            return 1;
        }
        table[entry.code] = entry.ascii;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by generate_lookalikes.cpp from ICU %s (Unicode %s): do not edit.\n", U_ICU_VERSION, U_UNICODE_VERSION);
    std::fprintf(out, "#ifdef VORN_LOOKALIKE\n");
    for (const auto& [code, ascii] : table) {
        std::fprintf(out, "VORN_LOOKALIKE(0x%04X, %s, \"%s\", \"%s\")\n", static_cast<unsigned>(code), std::string(kindOf(ascii)).c_str(),
                     escaped(ascii).c_str(), name(code).c_str());
    }
    std::fprintf(out, "#endif\n#ifdef VORN_COMBINING_MARKS\n");
    for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (!isCombiningMark(code)) continue;
        const char32_t first = code;
        while (code + 1 <= 0x10FFFF && isCombiningMark(code + 1)) ++code;
        std::fprintf(out, "VORN_COMBINING_MARKS(0x%04X, 0x%04X)\n", static_cast<unsigned>(first), static_cast<unsigned>(code));
    }
    std::fprintf(out, "#endif\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
