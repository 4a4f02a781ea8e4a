// The checker's output formats.
#include "check/report.h"

#include <algorithm>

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

// How many columns `byte` takes on a caret line: control bytes show as two (\r, \t), a UTF-8
// continuation byte as none, every other byte as one.
std::size_t widthOf(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\t' || byte == '\r') return 2;
    return (value & 0xC0) == 0x80 ? 0 : 1;
}

std::string visible(std::string_view line) {
    std::string shown;
    for (const char byte : line) {
        if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else {
            shown += byte;
        }
    }
    return shown;
}

// The source line of the range's start, and a caret at the start with ~ under the rest of the
// range on that line.
std::string caretLines(const LineIndex& lines, std::string_view text, ByteRange range, Palette palette) {
    const LinePosition start = lines.position(range.begin, ColumnUnit::byte);
    const std::size_t lineStart = lines.lineStart(start.line);
    const std::size_t lineEnd = lines.lineEnd(start.line);
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    std::string number = std::to_string(start.line + 1);
    const std::size_t gutter = std::max<std::size_t>(number.size(), 4);
    std::string out = std::string(gutter + 1 - number.size(), ' ') + number + " | " + visible(line) + "\n";
    out += std::string(gutter + 1, ' ') + " | ";
    std::size_t lead = 0;
    for (std::size_t at = lineStart; at < range.begin && at < lineEnd; ++at) lead += widthOf(text[at]);
    std::size_t span = 0;
    for (std::size_t at = range.begin; at < std::min(range.end, lineEnd); ++at) span += widthOf(text[at]);
    out += std::string(lead, ' ');
    if (palette.on) out += "\033[1;32m";
    out += '^';
    if (span > 1) out += std::string(span - 1, '~');
    if (palette.on) out += reset;
    out += "\n";
    return out;
}

nlohmann::json regionOf(const LineIndex& lines, ByteRange range) {
    const LinePosition start = lines.position(range.begin, ColumnUnit::utf16);
    const LinePosition end = lines.position(range.end, ColumnUnit::utf16);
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

}  // namespace

std::string_view severityWord(Severity severity) {
    return severity == Severity::hint ? "note" : severityName(severity);
}

std::string compilerReport(const FileReport& file, bool caret, Palette palette) {
    const LineIndex lines(file.text, LineEnds::lineFeed);
    std::string out;
    for (const Diagnostic& diagnostic : file.diagnostics) {
        const LinePosition start = lines.position(diagnostic.range.begin, ColumnUnit::byte);
        const std::string place = file.shown + ':' + std::to_string(start.line + 1) + ':' + std::to_string(start.column + 1) + ':';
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
        const nlohmann::json artifact = {{"uri", uriOf(file.shown)}};
        for (const Diagnostic& diagnostic : file.diagnostics) {
            const auto rule = std::find_if(codes.begin(), codes.end(), [&](const CodeInfo& c) { return c.code == diagnostic.code; });
            nlohmann::json result = {
                {"ruleId", diagnostic.code},
                {"ruleIndex", rule - codes.begin()},
                {"level", severityWord(diagnostic.severity)},
                {"message", {{"text", diagnostic.message}}},
                {"locations", {{{"physicalLocation", {{"artifactLocation", artifact}, {"region", regionOf(lines, diagnostic.range)}}}}}}};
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
