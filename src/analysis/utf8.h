// UTF-8 read strictly, one character at a time: the one decoding every tool uses, so that
// columns, shown text and JSON agree on what a byte that is no UTF-8 stands for.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

struct DecodedChar {
    char32_t code = 0;        // the character; for a byte that begins no valid sequence, the byte
    std::size_t length = 1;   // bytes taken: 1 for an invalid byte
    bool valid = false;       // a well-formed sequence (no overlong form, surrogate or value past U+10FFFF)
};

// How many bytes a sequence that starts with `lead` has, or 1 for a byte that starts none.
constexpr std::size_t sequenceLengthOf(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// The character at `bytes[at]`; `at` must lie inside `bytes`. A byte that begins no
// well-formed sequence is taken alone, as one U+FFFD would replace it.
constexpr DecodedChar decodeUtf8(std::string_view bytes, std::size_t at) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80) return {lead, 1, true};
    const std::size_t length = sequenceLengthOf(lead);
    if (length == 1) return {lead, 1, false};
    char32_t code = lead & (0x7F >> length);
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead == 0xE0) low = 0xA0;           // no overlong form
    if (lead == 0xED) high = 0x9F;          // no surrogates
    if (lead == 0xF0) low = 0x90;           // no overlong form
    if (lead == 0xF4) high = 0x8F;          // nothing past U+10FFFF
    if (at + length > bytes.size()) return {lead, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(at + k);
        if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return {lead, 1, false};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length, true};
}

// The UTF-16 code units of the character: two for one past U+FFFF, else one (an invalid
// byte stands for one U+FFFD).
constexpr std::size_t utf16Width(const DecodedChar& decoded) {
    return decoded.valid && decoded.code > 0xFFFF ? 2 : 1;
}

}  // namespace vorn
