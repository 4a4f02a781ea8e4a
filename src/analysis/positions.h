// Turns byte offsets in a program into lines and columns and back, under either way of
// counting lines: the one place where positions are converted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/text_change.h"

namespace vorn {

// Where lines end.
enum class LineEnds {
    lineFeed,  // at LF alone, as the interpreter reads a file
    any,       // at LF, CRLF or a lone CR, as editors count
};

// What a column counts.
enum class ColumnUnit { byte, utf16 };

struct LinePosition {
    std::size_t line = 0;    // from 0
    std::size_t column = 0;  // from 0, in the unit asked for
};

// Where each line of a text starts, in order: in four bytes each for a text under 4 GiB, which
// halves a large file's index, and in eight past that.
class LineStarts {
public:
    explicit LineStarts(bool wide) : isWide_(wide) {}

    void push_back(std::size_t start) {
        if (isWide_) {
            wideStarts_.push_back(start);
        } else {
            narrowStarts_.push_back(static_cast<std::uint32_t>(start));
        }
    }
    std::size_t size() const { return isWide_ ? wideStarts_.size() : narrowStarts_.size(); }
    bool isWide() const { return isWide_; }
    // Puts `starts` in place of [from, to), and moves each start after them by `shift`.
    void replace(std::size_t from, std::size_t to, const std::vector<std::size_t>& starts, std::ptrdiff_t shift) {
        if (isWide_) {
            replaceIn(wideStarts_, from, to, starts, shift);
        } else {
            replaceIn(narrowStarts_, from, to, starts, shift);
        }
    }
    std::size_t operator[](std::size_t line) const { return isWide_ ? wideStarts_[line] : narrowStarts_[line]; }
    // How many lines start at or before `offset`.
    std::size_t startingBy(std::size_t offset) const {
        if (isWide_) {
            return static_cast<std::size_t>(std::upper_bound(wideStarts_.begin(), wideStarts_.end(), offset) -
                                            wideStarts_.begin());
        }
        return static_cast<std::size_t>(std::upper_bound(narrowStarts_.begin(), narrowStarts_.end(), offset,
                                                         [](std::size_t at, std::uint32_t start) { return at < start; }) -
                                        narrowStarts_.begin());
    }

private:
    template <class Start>
    static void replaceIn(std::vector<Start>& list, std::size_t from, std::size_t to, const std::vector<std::size_t>& starts,
                          std::ptrdiff_t shift) {
        for (std::size_t i = to; i < list.size(); ++i) list[i] = static_cast<Start>(static_cast<std::ptrdiff_t>(list[i]) + shift);
        const auto first = list.begin() + static_cast<std::ptrdiff_t>(from);
        const auto kept = list.erase(first, list.begin() + static_cast<std::ptrdiff_t>(to));
        list.insert(kept, starts.begin(), starts.end());
    }

    bool isWide_;
    std::vector<std::uint32_t> narrowStarts_;
    std::vector<std::size_t> wideStarts_;
};

class LineIndex {
public:
    LineIndex(std::string_view text, LineEnds ends);
    // Makes it the index of `text`, which is the text indexed with `change` made: the lines
    // before the change are kept, and those after it moved.
    void update(std::string_view text, TextChange change);

    // The position of the byte at `offset` (at most the text's size). An offset inside a line
    // end (the LF of a CRLF) is the end of its line: a position never lies past its line.
    LinePosition position(std::size_t offset, ColumnUnit unit) const;

    // The byte offset of a position; a column past the end of its line gives the line's end,
    // a line past the last gives the end of the text, and a column between the two UTF-16
    // units of one character gives that character's start.
    std::size_t offset(LinePosition position, ColumnUnit unit) const;

    std::size_t lineCount() const { return lineStarts_.size(); }

    // The line that holds the byte at `offset`.
    std::size_t lineOf(std::size_t offset) const;

    // The byte range of line `line`, without its line end.
    std::size_t lineStart(std::size_t line) const { return lineStarts_[line]; }
    std::size_t lineEnd(std::size_t line) const;

    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    LineEnds ends_;
    // Only the starts: a line's end is found from the next one's, which halves the memory of a
    // large file's index.
    LineStarts lineStarts_;
};

// Converts offsets that come mostly in ascending order in time linear in the text, however
// long its lines: on the line of the conversion before, it counts only the bytes between the
// two, where LineIndex::position counts from the line's start.
class PositionCursor {
public:
    PositionCursor(const LineIndex& lines, ColumnUnit unit) : lines_(lines), unit_(unit) {}

    LinePosition position(std::size_t offset);

private:
    const LineIndex& lines_;
    ColumnUnit unit_;
    std::size_t offset_ = 0;  // the offset last converted, and where it stands
    LinePosition at_;
};

// Lines and byte columns at LF line ends, as LineIndex gives them, without an index: from the
// line of the offset asked for before, it counts the line feeds between the two, forward or
// back. Offsets that come mostly in order cost about the text once, and no memory a line.
class LineFeedCursor {
public:
    struct Line {
        std::size_t number;  // from 0
        std::size_t start;
        std::size_t end;  // its line feed, or the text's end
    };

    explicit LineFeedCursor(std::string_view text) : text_(text) {}

    // The line that holds the byte at `offset` (at most the text's size).
    Line lineOf(std::size_t offset);
    LinePosition position(std::size_t offset) {
        const Line line = lineOf(offset);
        return {line.number, std::min(offset, line.end) - line.start};
    }

private:
    std::string_view text_;
    Line line_{0, 0, std::string_view::npos};  // where it stands; the end found when first asked
};

// The UTF-16 code units that `bytes` stand for: a character past U+FFFF is two, any other one;
// each byte that begins no well-formed sequence counts as one, as its U+FFFD would.
std::size_t utf16Units(std::string_view bytes);

}  // namespace vorn
