// Unified diffs of a file and its fixed text. The evident fixes add and remove no line feed, so
// line i of one is line i of the other, and the changed lines are found one by one; should the
// counts differ, the lines between what the two share at their start and end form one hunk.
#include "check/unified_diff.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/visible.h"

namespace vorn::check {

namespace {

constexpr std::size_t context = 3;

// The lines of `text`, each with its line feed (a last one may have none).
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
        lines.push_back(text.substr(at, end + 1 - at));
        at = end + 1;
    }
    return lines;
}

void appendLine(std::string& out, char sign, std::string_view line, DiffLines lines) {
    out += sign;
    const bool ended = !line.empty() && line.back() == '\n';
    if (lines == DiffLines::visible) {
        appendVisible(out, ended ? line.substr(0, line.size() - 1) : line);
        if (ended) out += '\n';
    } else {
        out.append(line);
    }
    if (!ended) out.append("\n\\ No newline at end of file\n");
}

std::string rangeOf(std::size_t first, std::size_t count) {
    // A side of no lines names the line before it, as diff does.
    return std::to_string(count == 0 ? first - 1 : first) + "," + std::to_string(count);
}

// A stretch that changes: lines [oldBegin, oldEnd) become [newBegin, newEnd).
struct Change {
    std::size_t oldBegin, oldEnd, newBegin, newEnd;
};

std::vector<Change> changesOf(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after) {
    std::vector<Change> changes;
    if (before.size() == after.size()) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == after[i]) continue;
            if (!changes.empty() && changes.back().oldEnd == i) {
                ++changes.back().oldEnd;
                ++changes.back().newEnd;
            } else {
                changes.push_back({i, i + 1, i, i + 1});
            }
        }
        return changes;
    }
    std::size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
    std::size_t sameAtEnd = 0;
    while (sameAtEnd < before.size() - same && sameAtEnd < after.size() - same &&
           before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd]) {
        ++sameAtEnd;
    }
    changes.push_back({same, before.size() - sameAtEnd, same, after.size() - sameAtEnd});
    return changes;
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

std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after, DiffLines lines) {
    if (before == after) return {};
    const std::vector<std::string_view> oldLines = linesOf(before);
    const std::vector<std::string_view> newLines = linesOf(after);
    const std::vector<Change> changes = changesOf(oldLines, newLines);
    const std::string name = quotedName(path);
    std::string out = "--- " + name + "\n+++ " + name + "\n";
    std::size_t next = 0;
    while (next < changes.size()) {
        // A hunk: changes whose context touches or overlaps.
        std::size_t end = next + 1;
        while (end < changes.size() && changes[end].oldBegin <= changes[end - 1].oldEnd + 2 * context) ++end;
        const Change& first = changes[next];
        const Change& last = changes[end - 1];
        const std::size_t lead = std::min(context, first.oldBegin);
        const std::size_t trail = std::min(context, oldLines.size() - last.oldEnd);
        const std::size_t oldFrom = first.oldBegin - lead;
        const std::size_t newFrom = first.newBegin - lead;
        const std::size_t oldCount = last.oldEnd + trail - oldFrom;
        const std::size_t newCount = last.newEnd + trail - newFrom;
        out += "@@ -" + rangeOf(oldFrom + 1, oldCount) + " +" + rangeOf(newFrom + 1, newCount) + " @@\n";
        std::size_t at = oldFrom;
        for (std::size_t i = next; i < end; ++i) {
            const Change& change = changes[i];
            for (; at < change.oldBegin; ++at) appendLine(out, ' ', oldLines[at], lines);
            for (std::size_t k = change.oldBegin; k < change.oldEnd; ++k) appendLine(out, '-', oldLines[k], lines);
            for (std::size_t k = change.newBegin; k < change.newEnd; ++k) appendLine(out, '+', newLines[k], lines);
            at = change.oldEnd;
        }
        for (; at < last.oldEnd + trail; ++at) appendLine(out, ' ', oldLines[at], lines);
        next = end;
    }
    return out;
}

}  // namespace vorn::check
