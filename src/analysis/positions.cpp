// Line starts found once; columns counted in bytes or in UTF-16 code units on demand.
#include "analysis/positions.h"

#include "analysis/utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorn {


std::size_t utf16Units(std::string_view bytes) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const DecodedChar decoded = decodeUtf8(bytes, i);
        units += utf16Width(decoded);
        i += decoded.length;
    }
    return units;
}

namespace {

// Where the first `byte` at or after `from` stands, or the text's size.
std::size_t nextByte(std::string_view text, char byte, std::size_t from) {
    const void* hit = from < text.size() ? std::memchr(text.data() + from, byte, text.size() - from) : nullptr;
    return hit == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

// A line end is found with memchr, a carriage return too when it ends lines: line ends are far
// apart, and a document can be large.
LineIndex::LineIndex(std::string_view text, LineEnds ends)
    : text_(text), ends_(ends), lineStarts_(text.size() > std::numeric_limits<std::uint32_t>::max()) {
    const auto nextOf = [text](char byte, std::size_t from) { return nextByte(text, byte, from); };
    lineStarts_.push_back(0);
    std::size_t lineFeed = nextOf('\n', 0);
    std::size_t carriageReturn = ends == LineEnds::any ? nextOf('\r', 0) : text.size();
    while (lineFeed < text.size() || carriageReturn < text.size()) {
        const std::size_t end = std::min(lineFeed, carriageReturn);
        const bool crlf = end == carriageReturn && end + 1 < text.size() && end + 1 == lineFeed;
        const std::size_t next = end + (crlf ? 2 : 1);
        lineStarts_.push_back(next);
        if (lineFeed < next) lineFeed = nextOf('\n', next);
        if (carriageReturn < next) carriageReturn = nextOf('\r', next);
    }
}

// A start depends on the two bytes before it and on its own (a carriage return ends a line
// unless a line feed follows it): those that the change reaches are found again.
void LineIndex::update(std::string_view text, TextChange change) {
    if (lineStarts_.isWide() != (text.size() > std::numeric_limits<std::uint32_t>::max())) {
        *this = LineIndex(text, ends_);
        return;
    }
    const std::size_t changedFrom = change.begin;  // starts before it stay
    const std::size_t oldKeptFrom = change.begin + change.removed + 2;  // starts from here on move
    const std::size_t newKeptFrom = change.begin + change.added + 2;
    const std::size_t first = lineStarts_.startingBy(changedFrom == 0 ? 0 : changedFrom - 1);
    std::size_t after = first;
    while (after < lineStarts_.size() && lineStarts_[after] < oldKeptFrom) ++after;
    std::vector<std::size_t> found;
    for (std::size_t start = std::max<std::size_t>(changedFrom, 1); start < newKeptFrom && start <= text.size(); ++start) {
        const char before = text[start - 1];
        const bool endsLine = before == '\n' || (ends_ == LineEnds::any && before == '\r' && (start == text.size() || text[start] != '\n'));
        if (endsLine) found.push_back(start);
    }
    lineStarts_.replace(first, after, found, static_cast<std::ptrdiff_t>(change.added) - static_cast<std::ptrdiff_t>(change.removed));
    text_ = text;
}

std::size_t LineIndex::lineEnd(std::size_t line) const {
    if (line + 1 >= lineStarts_.size()) return text_.size();
    const std::size_t next = lineStarts_[line + 1];
    const bool crlf = ends_ == LineEnds::any && next >= 2 && text_[next - 1] == '\n' && text_[next - 2] == '\r';
    return next - (crlf ? 2 : 1);
}

std::size_t LineIndex::lineOf(std::size_t offset) const {
    return lineStarts_.startingBy(offset) - 1;
}

LinePosition LineIndex::position(std::size_t offset, ColumnUnit unit) const {
    const std::size_t line = lineOf(std::min(offset, text_.size()));
    offset = std::min(offset, lineEnd(line));
    const std::size_t start = lineStarts_[line];
    const std::size_t column = unit == ColumnUnit::byte ? offset - start : utf16Units(text_.substr(start, offset - start));
    return {line, column};
}

LinePosition PositionCursor::position(std::size_t offset) {
    const std::string_view text = lines_.text();
    offset = std::min(offset, text.size());
    const std::size_t line = lines_.lineOf(offset);
    if (unit_ == ColumnUnit::byte || line != at_.line) {
        at_ = lines_.position(offset, unit_);
    } else {
        // On the same line, count only the bytes between, forward or back.
        const std::size_t from = std::min(offset_, lines_.lineEnd(line));
        const std::size_t to = std::min(offset, lines_.lineEnd(line));
        if (to >= from) {
            at_.column += utf16Units(text.substr(from, to - from));
        } else {
            at_.column -= utf16Units(text.substr(to, from - to));
        }
    }
    offset_ = offset;
    return at_;
}

LineFeedCursor::Line LineFeedCursor::lineOf(std::size_t offset) {
    offset = std::min(offset, text_.size());
    const auto endFrom = [this](std::size_t from) { return nextByte(text_, '\n', from); };
    if (line_.end == std::string_view::npos) line_.end = endFrom(line_.start);
    while (offset > line_.end) line_ = {line_.number + 1, line_.end + 1, endFrom(line_.end + 1)};
    while (offset < line_.start) {
        // The line before ends just before this one starts; it starts after the line feed before that.
        const std::size_t end = line_.start - 1;
        const std::string_view before = text_.substr(0, end);
        const std::size_t feed = before.rfind('\n');
        line_ = {line_.number - 1, feed == std::string_view::npos ? 0 : feed + 1, end};
    }
    return line_;
}

std::size_t LineIndex::offset(LinePosition position, ColumnUnit unit) const {
    if (position.line >= lineStarts_.size()) return text_.size();
    const std::size_t start = lineStarts_[position.line];
    const std::size_t end = lineEnd(position.line);
    if (unit == ColumnUnit::byte) return start + std::min(position.column, end - start);
    std::size_t units = 0;
    std::size_t i = start;
    while (i < end) {
        const DecodedChar decoded = decodeUtf8(text_, i);
        const std::size_t width = utf16Width(decoded);
        if (units + width > position.column) break;  // a column between two units means their character
        units += width;
        i += decoded.length;
    }
    return std::min(i, end);
}

}  // namespace vorn
