// The checker's output formats.
#include "check/report.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <vector>

#include "analysis/utf8.h"
#include "analysis/visible.h"

#include "version.h"

namespace vorn::check {

namespace {

constexpr std::string_view bold = "\033[1m";
constexpr std::string_view reset = "\033[0m";

std::string_view colourOf(Severity severity) {
    switch (severity) {
        case Severity::error: return "\033[1;31m";
        case Severity::warning: return "\033[1;35m";
        case Severity::hint: return "\033[1;36m";
    }
    return "";
}

// The columns a terminal gives a character, from the C library's tables for UTF-8 (a
// character it does not know takes one; one that combines, none).
std::size_t terminalWidth(char32_t code) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (code < 0x80 || utf8 == static_cast<locale_t>(nullptr)) return 1;
    const locale_t before = ::uselocale(utf8);
    const int width = ::wcwidth(static_cast<wchar_t>(code));
    ::uselocale(before);
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

// The columns a character takes as the report shows it: its escape, or itself.
std::size_t columnsOf(const DecodedChar& decoded) {
    char room[12];
    const std::string_view escaped = escapedForm(decoded, room);
    return escaped.empty() ? terminalWidth(decoded.code) : escaped.size();
}

constexpr std::size_t charactersBeforeCaret = 40;  // of a long line, shown before the caret
constexpr std::size_t charactersShown = 120;       // of a long line in all
constexpr std::string_view cut = "\u2026";

// The stretch of a source line that a report shows: all of a short line, of a long one the
// characters around the caret.
struct ShownStretch {
    std::size_t begin;
    std::size_t end;
};

ShownStretch stretchAround(std::string_view text, std::size_t lineStart, std::size_t lineEnd, std::size_t caret) {
    // Characters are read from a little before the caret's, not from the line's start, so that
    // a report of many findings on a long line costs no more than its stretches.
    std::size_t from = caret - std::min(caret - lineStart, charactersBeforeCaret * 4 + 4);
    for (int k = 0; k < 3 && from > lineStart && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80; ++k) ++from;
    std::vector<std::size_t> starts;
    for (std::size_t at = from; at < caret; at += decodeUtf8(text, at).length) starts.push_back(at);
    const std::size_t begin = starts.size() > charactersBeforeCaret ? starts[starts.size() - charactersBeforeCaret] : from;
    std::size_t end = begin;
    for (std::size_t count = 0; end < lineEnd && count < charactersShown; ++count) end += decodeUtf8(text, end).length;
    return {begin, std::min(end, lineEnd)};
}

std::size_t columnsIn(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t columns = 0;
    for (std::size_t at = from; at < to;) {
        const DecodedChar decoded = decodeUtf8(text, at);
        columns += columnsOf(decoded);
        at += decoded.length;
    }
    return columns;
}

// The source line of the range's start, and a caret at the start with ~ under the rest of the
// range on that line; a long line is cut around the caret, and the cuts shown as "…".
std::string caretLines(const LineIndex& lines, std::string_view text, ByteRange range, Palette palette) {
    const LinePosition start = lines.position(range.begin, ColumnUnit::byte);
    const std::size_t lineStart = lines.lineStart(start.line);
    const std::size_t lineEnd = lines.lineEnd(start.line);
    const std::size_t caret = std::min(range.begin, lineEnd);
    const ShownStretch shown = stretchAround(text, lineStart, lineEnd, caret);
    const bool cutBefore = shown.begin > lineStart;
    std::string number = std::to_string(start.line + 1);
    const std::size_t gutter = std::max<std::size_t>(number.size(), 4);
    std::string out = std::string(gutter + 1 - number.size(), ' ') + number + " | ";
    if (cutBefore) out += cut;
    appendVisible(out, text.substr(shown.begin, shown.end - shown.begin));
    if (shown.end < lineEnd) out += cut;
    out += "\n";
    out += std::string(gutter + 1, ' ') + " | ";
    const std::size_t lead = (cutBefore ? 1 : 0) + columnsIn(text, shown.begin, caret);
    const std::size_t span = columnsIn(text, caret, std::max(caret, std::min(range.end, shown.end)));
    out += std::string(lead, ' ');
    if (palette.on) out += "\033[1;32m";
    out += '^';
    if (span > 1) out += std::string(span - 1, '~');
    if (palette.on) out += reset;
    out += "\n";
    return out;
}

// The starts of a file's findings come in order, and so do their ends, mostly: each has a
// cursor, so that a long line is not counted from its start for every finding on it.
struct RegionCursors {
    PositionCursor starts;
    PositionCursor ends;
};

nlohmann::json regionOf(RegionCursors& cursors, ByteRange range) {
    const LinePosition start = cursors.starts.position(range.begin);
    const LinePosition end = cursors.ends.position(range.end);
    return {{"startLine", start.line + 1}, {"startColumn", start.column + 1}, {"endLine", end.line + 1},
            {"endColumn", end.column + 1}};
}

// A file's name as a URI reference: an absolute path as a file: URI, a relative one as a
// relative reference, every byte outside the unreserved ones and / percent-encoded.
std::string uriOf(std::string_view path) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "";
    for (const char byte : path) {
        const auto value = static_cast<unsigned char>(byte);
        const bool plain = (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') || (value >= '0' && value <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            uri += byte;
        } else {
            uri += '%';
            uri += hex[value >> 4];
            uri += hex[value & 15];
        }
    }
    return uri;
}

std::string counted(std::size_t count, std::string_view what) {
    return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

void Summary::add(const std::vector<Diagnostic>& diagnostics) {
    if (diagnostics.empty()) return;
    ++files_;
    for (const Diagnostic& diagnostic : diagnostics) {
        ++(diagnostic.severity == Severity::error ? errors_ : diagnostic.severity == Severity::warning ? warnings_ : notes_);
        if (std::any_of(diagnostic.fixes.begin(), diagnostic.fixes.end(), [](const Fix& fix) { return fix.preferred; })) ++fixable_;
    }
}

std::string Summary::closingLine(bool offerFixes) const {
    if (files_ == 0) return {};
    std::string line;
    const auto add = [&line](std::size_t count, std::string_view what) {
        if (count == 0) return;
        if (!line.empty()) line += ", ";
        line += counted(count, what);
    };
    add(errors_, "error");
    add(warnings_, "warning");
    add(notes_, "note");
    line += " in " + counted(files_, "file");
    if (offerFixes && fixable_ != 0) line += " (" + std::to_string(fixable_) + " fixable with --fix)";
    return line + "\n";
}

std::string_view severityWord(Severity severity) {
    return severity == Severity::hint ? "note" : severityName(severity);
}

std::string compilerReport(const FileReport& file, bool caret, Palette palette) {
    const LineIndex lines(file.text, LineEnds::lineFeed);
    const std::string name = shownText(file.shown);
    std::string out;
    for (const Diagnostic& diagnostic : file.diagnostics) {
        const LinePosition start = lines.position(diagnostic.range.begin, ColumnUnit::byte);
        const std::string place = name + ':' + std::to_string(start.line + 1) + ':' + std::to_string(start.column + 1) + ':';
        if (palette.on) {
            out.append(bold).append(place).append(reset).append(" ").append(colourOf(diagnostic.severity));
            out.append(severityWord(diagnostic.severity)).append(":").append(reset).append(" ");
        } else {
            out.append(place).append(" ").append(severityWord(diagnostic.severity)).append(": ");
        }
        out.append(diagnostic.message).append(" [").append(diagnostic.code).append("]\n");
        if (caret) out += caretLines(lines, file.text, diagnostic.range, palette);
    }
    return out;
}

void addJson(const FileReport& file, nlohmann::json& all) {
    const LineIndex lines(file.text, LineEnds::lineFeed);
    for (const Diagnostic& diagnostic : file.diagnostics) {
        const LinePosition start = lines.position(diagnostic.range.begin, ColumnUnit::byte);
        const LinePosition end = lines.position(diagnostic.range.end, ColumnUnit::byte);
        all.push_back({{"file", file.shown},
                       {"line", start.line + 1},
                       {"column", start.column + 1},
                       {"endLine", end.line + 1},
                       {"endColumn", end.column + 1},
                       {"severity", severityWord(diagnostic.severity)},
                       {"code", diagnostic.code},
                       {"message", diagnostic.message}});
    }
}

nlohmann::json sarifLog(const std::vector<FileReport>& files) {
    nlohmann::json rules = nlohmann::json::array();
    const std::span<const CodeInfo> codes = diagnosticCodes();
    for (const CodeInfo& info : codes) {
        rules.push_back({{"id", info.code},
                         {"shortDescription", {{"text", info.description}}},
                         {"defaultConfiguration", {{"level", severityWord(info.severity)}}}});
    }
    nlohmann::json results = nlohmann::json::array();
    for (const FileReport& file : files) {
        const LineIndex lines(file.text, LineEnds::any);
        RegionCursors cursors{PositionCursor(lines, ColumnUnit::utf16), PositionCursor(lines, ColumnUnit::utf16)};
        const nlohmann::json artifact = {{"uri", uriOf(file.shown)}};
        for (const Diagnostic& diagnostic : file.diagnostics) {
            const auto rule = std::find_if(codes.begin(), codes.end(), [&](const CodeInfo& c) { return c.code == diagnostic.code; });
            nlohmann::json result = {
                {"ruleId", diagnostic.code},
                {"ruleIndex", rule - codes.begin()},
                {"level", severityWord(diagnostic.severity)},
                {"message", {{"text", diagnostic.message}}},
                {"locations", {{{"physicalLocation", {{"artifactLocation", artifact}, {"region", regionOf(cursors, diagnostic.range)}}}}}}};
            nlohmann::json fixes = nlohmann::json::array();
            for (const Fix& fix : diagnostic.fixes) {
                nlohmann::json replacements = nlohmann::json::array();
                for (const Edit& edit : fix.edits) {
                    replacements.push_back({{"deletedRegion", {{"byteOffset", edit.range.begin},
                                                               {"byteLength", edit.range.end - edit.range.begin}}},
                                            {"insertedContent", {{"text", edit.replacement}}}});
                }
                fixes.push_back({{"description", {{"text", fix.title}}},
                                 {"artifactChanges", {{{"artifactLocation", artifact}, {"replacements", replacements}}}}});
            }
            if (!fixes.empty()) result["fixes"] = fixes;
            results.push_back(std::move(result));
        }
    }
    return {{"$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json"},
            {"version", "2.1.0"},
            {"runs", {{{"tool", {{"driver", {{"name", "vorn-check"}, {"version", VORN_VERSION}, {"rules", rules}}}}},
                       {"columnKind", "utf16CodeUnits"},
                       {"results", results}}}}};
}

}  // namespace vorn::check
