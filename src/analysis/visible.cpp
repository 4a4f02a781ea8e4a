// Text made safe to show: escapes for what would drive a terminal or hide in a line.
#include "analysis/visible.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "analysis/lookalikes.h"

namespace vorn {

namespace {

// Code points that do not take one column, in runs of one width each, in order.
struct WidthRun {
    char32_t first;
    char32_t last;
    std::uint8_t columns;
};

constexpr WidthRun widthRuns[] = {
#include "analysis/character_widths.inc"
};

// Characters that show as nothing, as a blank that is none, or change the order in which a
// line is shown.
bool isHidden(char32_t code) {
    const Lookalike* lookalike = lookalikeOf(code);
    if (lookalike != nullptr) {
        return lookalike->kind == LookalikeKind::space || lookalike->kind == LookalikeKind::invisible ||
               lookalike->kind == LookalikeKind::direction || lookalike->kind == LookalikeKind::variation;
    }
    return code >= 0xFFF9 && code <= 0xFFFB;  // interlinear annotation controls
}

}  // namespace

std::size_t columnsOfCharacter(char32_t code) {
    if (code < 0x300) return 1;  // ASCII and Latin-1 and its extensions: neither marks nor wide
    const auto run = std::upper_bound(std::begin(widthRuns), std::end(widthRuns), code,
                                      [](char32_t at, const WidthRun& r) { return at < r.first; });
    if (run == std::begin(widthRuns) || code > std::prev(run)->last) return 1;
    return std::prev(run)->columns;
}

// The view may point into `room`, so it lasts only until `room` is written again or goes out of
// scope; the fixed forms are literals and do not depend on it.
std::string_view escapedForm(const DecodedChar& decoded, char (&room)[12], Backslash backslash) {
    const char32_t code = decoded.code;
    // An invalid byte carries its own value as `code`, so a lone 0x85 becomes \x85 here, while the
    // valid pair C2 85 goes on to become <U+0085>.
    if (!decoded.valid || code < 0x20 || code == 0x7F) {
        switch (code) {
            case '\t': return "\\t";
            case '\r': return "\\r";
            case '\n': return "\\n";
            case 0x1B: return "\\e";
            default: break;
        }
        const int length = std::snprintf(room, sizeof room, "\\x%02X", static_cast<unsigned>(code));
        return {room, static_cast<std::size_t>(length)};
    }
    if (code == '\\' && backslash == Backslash::doubled) return "\\\\";
    if ((code >= 0x80 && code <= 0x9F) || isHidden(code)) {
        // The longest form, <U+10FFFF>, takes 10 characters and a terminating null, which fits the
        // 12 of `room`.
        const int length = std::snprintf(room, sizeof room, "<U+%04X>", static_cast<unsigned>(code));
        return {room, static_cast<std::size_t>(length)};
    }
    return {};
}

void appendVisible(std::string& to, std::string_view text, Backslash backslash) {
    char room[12];
    for (std::size_t at = 0; at < text.size();) {
        if (showsAsItself(text[at], backslash)) {  // copied a run at a time
            const std::size_t from = at;
            while (at < text.size() && showsAsItself(text[at], backslash)) ++at;
            to.append(text.substr(from, at - from));
            continue;
        }
        const DecodedChar decoded = decodeUtf8(text, at);
        const std::string_view escaped = escapedForm(decoded, room, backslash);
        if (escaped.empty()) {
            to.append(text.substr(at, decoded.length));
        } else {
            to.append(escaped);
        }
        at += decoded.length;
    }
}

// `limit` counts characters of the source, not of their escapes: with a limit of 2, a, tab, b
// gives a\t and the ellipsis, three columns before it.
std::string shownText(std::string_view text, std::size_t limit, Backslash backslash) {
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < limit) {
        end += decodeUtf8(text, end).length;
        ++characters;
    }
    std::string shown;
    shown.reserve(end + end / 4 + 4);
    appendVisible(shown, text.substr(0, end), backslash);
    // Bytes remain only if the limit ended the loop, so text of exactly `limit` characters gets no
    // ellipsis.
    if (end < text.size()) shown += "\u2026";
    return shown;
}

}  // namespace vorn
