// Unified diffs of a file and its fixed text, written as they are made. The evident fixes add and
// remove no line feed, so line i of one is line i of the other, and the changed lines are found
// one by one; should the counts differ, the lines between what the two share at their start and
// end form one hunk. Only the places where lines start are kept, a few at a time.
#include "check/unified_diff.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "analysis/visible.h"

namespace vorn::check {

namespace {

constexpr std::size_t context = 3;

// The lines of a text one after another, each with its line feed (a last one may have none).
class LineCursor {
public:
    explicit LineCursor(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

    bool done() const { return at_ >= text_.size(); }
    std::size_t at() const { return at_; }
    std::string_view next() {
        const std::size_t end = std::min(text_.find('\n', at_), text_.size() - 1);
        const std::string_view line = text_.substr(at_, end + 1 - at_);
        at_ = end + 1;
        return line;
    }

private:
    std::string_view text_;
    std::size_t at_;
};

std::size_t lineCount(std::string_view text) {
    const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The start of the line before the one that starts at `at` (or the text's end, past a last line).
std::size_t lineBefore(std::string_view text, std::size_t at) {
    if (at < 2) return 0;
    const std::size_t feed = text.rfind('\n', at - 2);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

// Writes the diff as it is made, in pieces of about 64 KiB.
class DiffWriter {
public:
    DiffWriter(DiffLines lines, const std::function<void(std::string_view)>& write) : lines_(lines), write_(write) {}
    ~DiffWriter() { flush(); }
    DiffWriter(const DiffWriter&) = delete;
    DiffWriter& operator=(const DiffWriter&) = delete;

    void text(std::string_view text) {
        out_.append(text);
        if (out_.size() >= 1 << 16) flush();
    }
    void line(char sign, std::string_view line) {
        out_ += sign;
        const bool ended = !line.empty() && line.back() == '\n';
        if (lines_ == DiffLines::visible) {
            appendVisible(out_, ended ? line.substr(0, line.size() - 1) : line);
            if (ended) out_ += '\n';
        } else {
            out_.append(line);
        }
        if (!ended) out_.append("\n\\ No newline at end of file\n");
        if (out_.size() >= 1 << 16) flush();
    }

private:
    void flush() {
        if (!out_.empty()) write_(out_);
        out_.clear();
    }

    DiffLines lines_;
    const std::function<void(std::string_view)>& write_;
    std::string out_;
};

std::string rangeOf(std::size_t first, std::size_t count) {
    // A side of no lines names the line before it, as diff does.
    return std::to_string(count == 0 ? first - 1 : first) + "," + std::to_string(count);
}

// A hunk: lines [oldFrom, oldFrom + oldCount) become [newFrom, newFrom + newCount), the lines of
// each side read from the byte where its first starts.
struct Hunk {
    std::size_t oldFrom, oldCount, newFrom, newCount;
    std::size_t oldAt, newAt;
};

// Writes a hunk of texts with as many lines each: the lines that differ, each run of them its
// old lines then its new ones, among the lines both share.
void writeAlike(DiffWriter& out, std::string_view before, std::string_view after, const Hunk& hunk) {
    out.text("@@ -" + rangeOf(hunk.oldFrom + 1, hunk.oldCount) + " +" + rangeOf(hunk.newFrom + 1, hunk.newCount) +
             " @@\n");
    LineCursor old(before, hunk.oldAt);
    LineCursor made(after, hunk.newAt);
    for (std::size_t i = 0; i < hunk.oldCount;) {
        std::size_t run = 0;
        for (LineCursor o = old, m = made; i + run < hunk.oldCount && o.next() != m.next();) ++run;
        if (run == 0) {
            out.line(' ', old.next());
            made.next();
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < run; ++k) out.line('-', old.next());
        for (std::size_t k = 0; k < run; ++k) out.line('+', made.next());
        i += run;
    }
}

// The hunks of texts of as many lines: changes whose context touches or overlaps form one.
void writeLineForLine(DiffWriter& out, std::string_view before, std::string_view after, std::size_t lines) {
    LineCursor old(before);
    LineCursor made(after);
    std::size_t starts[2][context + 1] = {};  // where the last lines started, old and new, by line % (context + 1)
    std::optional<Hunk> open;
    std::size_t changedEnd = 0;  // past the open hunk's last changed line
    const auto close = [&](std::size_t trail) {
        open->oldCount = open->newCount = changedEnd + trail - open->oldFrom;
        writeAlike(out, before, after, *open);
        open.reset();
    };
    for (std::size_t i = 0; i < lines; ++i) {
        starts[0][i % (context + 1)] = old.at();
        starts[1][i % (context + 1)] = made.at();
        if (old.next() == made.next()) continue;
        if (open && i > changedEnd + 2 * context) close(context);
        if (!open) {
            const std::size_t from = i - std::min(context, i);
            open = Hunk{from, 0, from, 0, starts[0][from % (context + 1)], starts[1][from % (context + 1)]};
        }
        changedEnd = i + 1;
    }
    if (open) close(std::min(context, lines - changedEnd));
}

// Texts of more lines on one side: the lines between what the two share at their start and
// at their end form one hunk.
void writeOneStretch(DiffWriter& out, std::string_view before, std::string_view after, std::size_t oldLines,
                     std::size_t newLines) {
    std::size_t same = 0;
    std::size_t oldAt = 0;  // where the first line that differs starts
    std::size_t newAt = 0;
    for (LineCursor o(before), m(after); same < oldLines && same < newLines && o.next() == m.next();) {
        ++same;
        oldAt = o.at();
        newAt = m.at();
    }
    std::size_t sameAtEnd = 0;
    std::size_t oldEnd = before.size();
    std::size_t newEnd = after.size();
    while (sameAtEnd < oldLines - same && sameAtEnd < newLines - same) {
        const std::size_t oldLine = lineBefore(before, oldEnd);
        const std::size_t newLine = lineBefore(after, newEnd);
        if (before.substr(oldLine, oldEnd - oldLine) != after.substr(newLine, newEnd - newLine)) break;
        ++sameAtEnd;
        oldEnd = oldLine;
        newEnd = newLine;
    }
    const std::size_t lead = std::min(context, same);
    const std::size_t trail = std::min(context, sameAtEnd);
    for (std::size_t k = 0; k < lead; ++k) {
        oldAt = lineBefore(before, oldAt);
        newAt = lineBefore(after, newAt);
    }
    const std::size_t removed = oldLines - sameAtEnd - same;
    const std::size_t added = newLines - sameAtEnd - same;
    out.text("@@ -" + rangeOf(same - lead + 1, lead + removed + trail) + " +" +
             rangeOf(same - lead + 1, lead + added + trail) + " @@\n");
    LineCursor old(before, oldAt);
    for (std::size_t k = 0; k < lead; ++k) out.line(' ', old.next());
    for (std::size_t k = 0; k < removed; ++k) out.line('-', old.next());
    LineCursor made(after, newAt);
    for (std::size_t k = 0; k < lead; ++k) made.next();
    for (std::size_t k = 0; k < added; ++k) out.line('+', made.next());
    for (std::size_t k = 0; k < trail; ++k) out.line(' ', old.next());
}

}  // namespace

std::string quotedName(std::string_view path) {
    const bool plain = std::all_of(path.begin(), path.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value >= 0x20 && value < 0x7F && byte != '"' && byte != '\\';
    });
    if (plain) return std::string(path);
    std::string quoted = "\"";
    for (const char byte : path) {
        const auto value = static_cast<unsigned char>(byte);
        switch (byte) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\a': quoted += "\\a"; break;
            case '\b': quoted += "\\b"; break;
            case '\t': quoted += "\\t"; break;
            case '\n': quoted += "\\n"; break;
            case '\v': quoted += "\\v"; break;
            case '\f': quoted += "\\f"; break;
            case '\r': quoted += "\\r"; break;
            default:
                if (value >= 0x20 && value < 0x7F) {
                    quoted += byte;
                } else {
                    quoted += '\\';
                    quoted += static_cast<char>('0' + (value >> 6));
                    quoted += static_cast<char>('0' + ((value >> 3) & 7));
                    quoted += static_cast<char>('0' + (value & 7));
                }
        }
    }
    return quoted + "\"";
}

void writeUnifiedDiff(std::string_view path, std::string_view before, std::string_view after, DiffLines lines,
                      const std::function<void(std::string_view)>& write) {
    if (before == after) return;
    DiffWriter out(lines, write);
    const std::string name = quotedName(path);
    out.text("--- " + name + "\n+++ " + name + "\n");
    const std::size_t oldLines = lineCount(before);
    const std::size_t newLines = lineCount(after);
    if (oldLines == newLines) {
        writeLineForLine(out, before, after, oldLines);
    } else {
        writeOneStretch(out, before, after, oldLines, newLines);
    }
}

std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after, DiffLines lines) {
    std::string diff;
    writeUnifiedDiff(path, before, after, lines, [&diff](std::string_view piece) { diff.append(piece); });
    return diff;
}

}  // namespace vorn::check
