// The checker's output formats.
#include "check/report.h"


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/utf8.h"
#include "analysis/visible.h"

#include "version.h"

namespace vorn::check {

namespace {

constexpr std::string_view bold = "\033[1m";
constexpr std::string_view reset = "\033[0m";

// Colours are used only where the palette is on; the text they start has to be followed by reset.
std::string_view colourOf(Severity severity) {
    switch (severity) {
        case Severity::error: return "\033[1;31m";
        case Severity::warning: return "\033[1;35m";
        case Severity::hint: return "\033[1;36m";
    }
    return "";
}

// The columns a character takes as the report shows it: its escape, or itself.
std::size_t columnsOf(const DecodedChar& decoded) {
    // The escape may be written into this local buffer, so only its size is used, one column for
    // each byte. An empty result means the character has no escape and takes its own width.
    char room[12];
    const std::string_view escaped = escapedForm(decoded, room);
    return escaped.empty() ? columnsOfCharacter(decoded.code) : escaped.size();
}

// Both limits count characters, not bytes or columns, so a line of wide or escaped characters can
// take more than 120 columns on the screen.
constexpr std::size_t charactersBeforeCaret = 40;  // of a long line, shown before the caret
constexpr std::size_t charactersShown = 120;       // of a long line in all
// Three bytes in UTF-8 but one column on the screen, which is why the caret's row counts it as 1
// and not by its size.
constexpr std::string_view cut = "\u2026";

// The stretch of a source line that a report shows: all of a short line, of a long one the
// characters around the caret.
struct ShownStretch {
    // Byte offsets into the whole text, not into the line, with end exclusive.
    std::size_t begin;
    std::size_t end;
};

// Steps back from the caret by bytes, aligns to a character, then counts characters forward. With
// the caret 500 bytes into a long ASCII line, from is 336 and before is 164; begin moves on 124
// characters to 460, and end comes to 580, 120 characters later. The caret must lie between
// lineStart and lineEnd, or the unsigned subtraction wraps.
ShownStretch stretchAround(std::string_view text, std::size_t lineStart, std::size_t lineEnd, std::size_t caret) {
    // Characters are read from a little before the caret's, not from the line's start, so that
    // a report of many findings on a long line costs no more than its stretches.
    std::size_t from = caret - std::min(caret - lineStart, charactersBeforeCaret * 4 + 4);
    // The step back may land inside a character, so its continuation bytes (10xxxxxx) are skipped,
    // at most three as UTF-8 has no more in one character. The 4 bytes added to the 160 make up
    // for these: 161 bytes are left at the least, enough for 40 characters of four bytes.
    for (int k = 0; k < 3 && from > lineStart && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80; ++k) ++from;
    std::size_t before = 0;  // characters from `from` to the caret
    for (std::size_t at = from; at < caret; at += decodeUtf8(text, at).length) ++before;
    std::size_t begin = from;
    // Drops characters from the front until 40 are left before the caret; with 40 or fewer nothing
    // moves and begin stays at from.
    for (; before > charactersBeforeCaret; --before) begin += decodeUtf8(text, begin).length;
    std::size_t end = begin;
    for (std::size_t count = 0; end < lineEnd && count < charactersShown; ++count) end += decodeUtf8(text, end).length;
    // The last decoded character could reach past lineEnd, so the end is held to the line.
    return {begin, std::min(end, lineEnd)};
}

// Has to measure just what appendVisible prints for the same bytes, or the caret stands under the
// wrong character. Both offsets should be at character starts, as the scan decodes from the first
// one on.
std::size_t columnsIn(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t columns = 0;
    for (std::size_t at = from; at < to;) {
        // A shortcut for bytes that print unchanged in one column, which saves decoding them.
        if (showsAsItself(text[at])) {
            ++columns;
            ++at;
            continue;
        }
        const DecodedChar decoded = decodeUtf8(text, at);
        columns += columnsOf(decoded);
        at += decoded.length;
    }
    return columns;
}

// The source line of the range's start, and a caret at the start with ~ under the rest of the
// range on that line; a long line is cut around the caret, and the cuts shown as "…".
void appendCaretLines(std::string& out, const LineFeedCursor::Line& line, std::string_view text, ByteRange range, Palette palette) {
    const std::size_t lineStart = line.start;
    const std::size_t lineEnd = line.end;
    // A range may begin past the line's last shown byte, at its line end for instance; the caret
    // then stands just after the text.
    const std::size_t caret = std::min(range.begin, lineEnd);
    const ShownStretch shown = stretchAround(text, lineStart, lineEnd, caret);
    const bool cutBefore = shown.begin > lineStart;
    const std::string number = std::to_string(line.number + 1);
    const std::size_t gutter = std::max<std::size_t>(number.size(), 4);
    out.append(gutter + 1 - number.size(), ' ').append(number).append(" | ");
    if (cutBefore) out += cut;
    appendVisible(out, text.substr(shown.begin, shown.end - shown.begin));
    if (shown.end < lineEnd) out += cut;
    out += "\n";
    out.append(gutter + 1, ' ').append(" | ");
    // The columns before the caret: one for the mark of a cut, if there is one, and the width of
    // the text shown before it.
    const std::size_t lead = (cutBefore ? 1 : 0) + columnsIn(text, shown.begin, caret);
    // The range is clipped to the shown stretch, so one that runs over several lines is marked on
    // its first only. The max keeps the end from falling before a caret that was itself clipped.
    const std::size_t span = columnsIn(text, caret, std::max(caret, std::min(range.end, shown.end)));
    out.append(lead, ' ');
    if (palette.on) out += "\033[1;32m";
    out += '^';
    // The caret covers the first column, so three columns give ^~~. An empty range has a span of 0
    // and still gets its caret.
    if (span > 1) out.append(span - 1, '~');
    if (palette.on) out += reset;
    out += "\n";
}

// A file's name as a URI reference: an absolute path as a file: URI, a relative one as a
// relative reference, every byte outside the unreserved ones and / percent-encoded.
std::string uriOf(std::string_view path) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "";
    for (const char byte : path) {
        // Through unsigned char, as a plain char may be negative and would then give a wrong index
        // into hex.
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

// Adds an s for every count but 1, so it suits only words with a regular plural.
std::string counted(std::size_t count, std::string_view what) {
    return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

void Summary::add(const Diagnostic& diagnostic) {
    // The conditional picks the counter itself, not a copy, which needs the three counters to be
    // of one type. Whatever is neither an error nor a warning counts as a note.
    ++(diagnostic.severity == Severity::error ? errors_ : diagnostic.severity == Severity::warning ? warnings_ : notes_);
}

// Kinds with a count of 0 are left out. Two errors and a note in one file, one of them fixable,
// give "2 errors, 1 note in 1 file (1 fixable with --fix)" and a line feed; with no files counted
// the result is empty, without even the line feed.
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

// A hint is called a note in the output, the word compilers use and also the name of SARIF's
// lowest level for a problem, so the SARIF writer can use this result as its level.
std::string_view severityWord(Severity severity) {
    return severity == Severity::hint ? "note" : severityName(severity);
}

CompilerFormat::CompilerFormat(const ReportedFile& file, bool caret, Palette palette)
    : text_(file.text), name_(shownText(file.shown)), lines_(file.text), caret_(caret), palette_(palette) {}

// Gives the finding's own line, then the source and caret lines if asked for, then one line for
// each related finding. The line found here serves both the place and the caret, so the offset is
// looked up once.
std::string CompilerFormat::entry(const Diagnostic& diagnostic) {
    const LineFeedCursor::Line line = lines_.lineOf(diagnostic.range.begin);
    // The column is held to the line's end, as the caret is. For a line from 100 to 110, a range
    // beginning at 111 gets column 10, written as 11.
    const LinePosition start{line.number, std::min(diagnostic.range.begin, line.end) - line.start};
    std::string out;
    out.reserve(name_.size() + diagnostic.message.size() + 256);
    if (palette_.on) out.append(bold);
    appendPlace(out, start);
    if (palette_.on) {
        out.append(reset).append(" ").append(colourOf(diagnostic.severity));
        out.append(severityWord(diagnostic.severity)).append(":").append(reset).append(" ");
    } else {
        out.append(" ").append(severityWord(diagnostic.severity)).append(": ");
    }
    out.append(diagnostic.message).append(" [").append(nameOf(diagnostic.code)).append("]\n");
    if (caret_) appendCaretLines(out, line, text_, diagnostic.range, palette_);
    for (const RelatedFinding& related : diagnostic.related) out += noteLine(related);
    return out;
}

// NAME:LINE:COLUMN: of a place, both counted from 1.
void CompilerFormat::appendPlace(std::string& out, LinePosition start) const {
    out.append(name_).append(":").append(std::to_string(start.line + 1)).append(":");
    out.append(std::to_string(start.column + 1)).append(":");
}

// A consequence told under its cause, as compilers add a note to an error: one line.
std::string CompilerFormat::noteLine(const RelatedFinding& related) {
    // Related findings are written as notes whatever their own severity, and without source lines.
    const LinePosition start = lines_.position(related.range.begin);
    std::string out;
    if (palette_.on) out.append(bold);
    appendPlace(out, start);
    if (palette_.on) {
        out.append(reset).append(" ").append(colourOf(Severity::hint)).append("note:").append(reset);
    } else {
        out.append(" note:");
    }
    return out.append(" ").append(related.message).append(" [").append(nameOf(related.code)).append("]\n");
}

JsonFormat::JsonFormat(const ReportedFile& file) : shown_(file.shown), lines_(file.text) {}

// Passes the fixes to placed through members instead of parameters, as placed also writes the
// related findings, which have none. The pointers refer to the caller's objects and serve only
// during this call, so one JsonFormat can't write two entries at once.
void JsonFormat::entry(const Diagnostic& diagnostic, JsonWriter& out, const EditsOf& editsOf) {
    fixes_ = &diagnostic.fixes;
    editsOf_ = &editsOf;
    placed(diagnostic.range, diagnostic.severity, diagnostic.code, diagnostic.message, &shown_,
           diagnostic.related.empty() ? nullptr : &diagnostic.related, out);
    fixes_ = nullptr;
}

// Writes each fix with its edits as lines and columns. The index passed to editsOf is the fix's
// place in this vector, so the vector must be the finding's whole list in its own order.
void JsonFormat::fixes(const std::vector<Fix>& fixes, const EditsOf& editsOf, JsonWriter& out) {
    out.beginArray();
    for (std::size_t index = 0; index < fixes.size(); ++index) {
        const Fix& fix = fixes[index];
        out.beginObject().key("edits").beginArray();
        const auto written = [&](const Edit& edit) {
            const LinePosition start = lines_.position(edit.range.begin);
            const LinePosition end = lines_.position(edit.range.end);
            out.beginObject().key("column").value(start.column + 1).key("endColumn").value(end.column + 1);
            out.key("endLine").value(end.line + 1).key("line").value(start.line + 1).key("replacement").value(edit.replacement);
            out.endObject();
        };
        // Edits left out of the fix are asked for only now and handed to the lambda one by one, so
        // they need not be gathered first. Without a callback the stored edits are written as they
        // are.
        if (fix.editsLeftOut && editsOf) {
            editsOf(index, written);
        } else {
            for (const Edit& edit : fix.edits) written(edit);
        }
        out.endArray().key("evident").value(fix.preferred).key("title").value(fix.title).endObject();
    }
    out.endArray();
}

// A finding's object, its members in order; the file and the related array only where given.
void JsonFormat::placed(ByteRange range, Severity severity, Code code, std::string_view message, const std::string* file,
                        const std::vector<RelatedFinding>* related, JsonWriter& out) {
    const LinePosition start = lines_.position(range.begin);
    const LinePosition end = lines_.position(range.end);
    // The members go out in alphabetical order, from code to severity, since the writer is given
    // them one after another; a new member belongs in its place in that order.
    out.beginObject().key("code").value(nameOf(code)).key("column").value(start.column + 1);
    out.key("endColumn").value(end.column + 1).key("endLine").value(end.line + 1);
    if (file != nullptr) out.key("file").value(*file);
    // Only a finding's own object has fixes, the consequences told with it none.
    if (file != nullptr && fixes_ != nullptr && !fixes_->empty()) {
        const std::vector<Fix>* own = fixes_;
        // Cleared before anything is written below, so that the fixes are written once and the
        // related findings after them find none.
        fixes_ = nullptr;
        out.key("fixes");
        fixes(*own, *editsOf_, out);
    }
    out.key("line").value(start.line + 1).key("message").value(message);
    if (related != nullptr) {
        out.key("related").beginArray();
        for (const RelatedFinding& consequence : *related) {
            // A null file and a null related list keep this recursion one level deep and mark the
            // object as a consequence.
            placed(consequence.range, consequence.severity, consequence.code, consequence.message, nullptr, nullptr, out);
        }
        out.endArray();
    }
    out.key("severity").value(severityWord(severity)).endObject();
}

namespace {

// A workflow command's message, in which a line end or a % would be read as the command's own.
std::string commandData(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char byte : text) {
        switch (byte) {
            // The text is read once from front to back, so the % of an escape just written is not
            // escaped again: "50%" and a line feed become "50%25%0A".
            case '%': escaped += "%25"; break;
            case '\r': escaped += "%0D"; break;
            case '\n': escaped += "%0A"; break;
            default: escaped += byte;
        }
    }
    return escaped;
}

// A property's value, in which a , or a : would end it too.
std::string commandProperty(std::string_view text) {
    std::string escaped;
    // The percent signs are escaped first; done after this loop, a comma's %2C would turn into
    // %252C.
    for (const char byte : commandData(text)) {
        if (byte == ',') {
            escaped += "%2C";
        } else if (byte == ':') {
            escaped += "%3A";
        } else {
            escaped += byte;
        }
    }
    return escaped;
}

// GitHub's commands have no hint or note; the least of the three is called notice.
std::string_view commandOf(Severity severity) {
    switch (severity) {
        case Severity::error: return "error";
        case Severity::warning: return "warning";
        case Severity::hint: return "notice";
    }
    return "notice";
}

}  // namespace

GithubFormat::GithubFormat(const ReportedFile& file) : file_(commandProperty(shownText(file.shown))), lines_(file.text) {}

std::string GithubFormat::entry(const Diagnostic& diagnostic) {
    const LinePosition start = lines_.position(diagnostic.range.begin);
    const LinePosition end = lines_.position(diagnostic.range.end);
    std::string message = diagnostic.message;
    // Related findings join the message on lines of their own. commandData later turns these line
    // feeds into %0A, so the command still takes one line of output.
    for (const RelatedFinding& related : diagnostic.related) message += "\n" + std::string(severityWord(related.severity)) + ": " + related.message;
    std::string line = "::";
    line.append(commandOf(diagnostic.severity)).append(" file=").append(file_);
    line.append(",line=").append(std::to_string(start.line + 1)).append(",col=").append(std::to_string(start.column + 1));
    line.append(",endLine=").append(std::to_string(end.line + 1)).append(",endColumn=").append(std::to_string(end.column + 1));
    line.append(",title=").append(commandProperty("vorn-check (" + std::string(nameOf(diagnostic.code)) + ")"));
    line.append("::").append(commandData(message)).append("\n");
    return line;
}

GitlabFormat::GitlabFormat(const ReportedFile& file) : shown_(file.shown), lines_(file.text) {}

// Writes one issue object with the members in alphabetical order. Only the start line is given as
// the location, and related findings are not written.
void GitlabFormat::entry(const Diagnostic& diagnostic, JsonWriter& out) {
    const LinePosition start = lines_.position(diagnostic.range.begin);
    // FNV-1a of what tells one finding from another: stable from run to run, as GitLab needs to
    // follow a finding through a merge request.
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&hash](std::string_view part) {
        for (const char byte : part) {
            // Through unsigned char, since a negative char would be widened with ones and change
            // the upper bits of the hash on platforms where char is signed.
            hash ^= static_cast<unsigned char>(byte);
            hash *= 0x100000001b3u;
        }
        // Closes each part with a byte that UTF-8 never contains, so that "ab" then "c" and "a"
        // then "bc" hash differently.
        hash ^= 0xff;
        hash *= 0x100000001b3u;
    };
    // The parts, their order and their spelling make up the fingerprint; a change to one of them
    // gives known findings new fingerprints, and they would show up as new ones.
    mix(shown_);
    mix(nameOf(diagnostic.code));
    mix(std::to_string(start.line) + ":" + std::to_string(start.column));
    mix(diagnostic.message);
    // Sixteen hexadecimal digits, padded with zeros on the left, and the closing null.
    char fingerprint[17];
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx", static_cast<unsigned long long>(hash));
    const std::string_view severity = diagnostic.severity == Severity::error     ? "major"
                                      : diagnostic.severity == Severity::warning ? "minor"
                                                                                 : "info";
    out.beginObject().key("check_name").value(nameOf(diagnostic.code)).key("description").value(diagnostic.message);
    out.key("fingerprint").value(std::string_view(fingerprint)).key("location").beginObject();
    out.key("lines").beginObject().key("begin").value(start.line + 1).endObject();
    out.key("path").value(shown_).endObject().key("severity").value(severity).endObject();
}

namespace {

// Text as an XML attribute's value holds it: its markup characters as entities, and bytes that
// are no UTF-8 as U+FFFD (the rest is made visible already).
std::string xmlAttribute(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const DecodedChar decoded = decodeUtf8(text, at);
            if (decoded.valid) {
                escaped.append(text.substr(at, decoded.length));
                at += decoded.length;
            } else {
                // Moves on by a single byte, so two stray bytes in a row give two replacement
                // characters and a valid character after them is still read whole.
                escaped.append("\xEF\xBF\xBD");
                ++at;
            }
            continue;
        }
        switch (byte) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += static_cast<char>(byte);
        }
        ++at;
    }
    return escaped;
}

}  // namespace

CheckstyleFormat::CheckstyleFormat(const ReportedFile& file) : name_(xmlAttribute(shownText(file.shown))), lines_(file.text) {}

std::string_view CheckstyleFormat::documentOpening() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n"; }
std::string_view CheckstyleFormat::documentClosing() { return "</checkstyle>\n"; }

std::string CheckstyleFormat::entry(const Diagnostic& diagnostic) {
    const LinePosition start = lines_.position(diagnostic.range.begin);
    std::string element;
    // The file element is opened by the first finding, so a file without findings leaves no trace
    // in the document. The name was escaped in the constructor and must not be escaped again here.
    if (!opened_) element = "<file name=\"" + name_ + "\">\n";
    opened_ = true;
    const std::string_view severity = diagnostic.severity == Severity::error     ? "error"
                                      : diagnostic.severity == Severity::warning ? "warning"
                                                                                 : "info";
    std::string message = diagnostic.message;
    for (const RelatedFinding& related : diagnostic.related) message += "; " + std::string(severityWord(related.severity)) + ": " + related.message;
    element.append("<error line=\"").append(std::to_string(start.line + 1)).append("\" column=\"").append(std::to_string(start.column + 1));
    // The message is escaped only after the related findings have been joined to it, so their text
    // is covered too.
    element.append("\" severity=\"").append(severity).append("\" message=\"").append(xmlAttribute(message));
    element.append("\" source=\"vorn-check.").append(nameOf(diagnostic.code)).append("\"/>\n");
    return element;
}

// Closes only what entry opened, so it is to be called after the file's last finding.
std::string CheckstyleFormat::end() const { return opened_ ? "</file>\n" : ""; }

// The number of findings is needed beforehand, because the suite's opening tag states it ahead of
// the entries; entry has to be called just that many times for the totals to hold.
JunitFormat::JunitFormat(const ReportedFile& file, std::size_t findings)
    : name_(xmlAttribute(shownText(file.shown))), findings_(findings), lines_(file.text) {}

std::string_view JunitFormat::documentOpening() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"vorn-check\">\n"; }
std::string_view JunitFormat::documentClosing() { return "</testsuites>\n"; }

std::string JunitFormat::opening() const {
    const std::string count = std::to_string(findings_);
    // A suite without findings counts one test and no failure and holds a single passing case, so
    // the file still appears as checked. With three findings both tests and failures are 3.
    std::string element = "  <testsuite name=\"" + name_ + "\" tests=\"" + (findings_ == 0 ? "1" : count) + "\" failures=\"" + count +
                          "\" errors=\"0\" skipped=\"0\">\n";
    if (findings_ == 0) element += "    <testcase name=\"vorn-check\" classname=\"" + name_ + "\"/>\n";
    return element;
}

std::string JunitFormat::entry(const Diagnostic& diagnostic) {
    const LinePosition start = lines_.position(diagnostic.range.begin);
    const std::string line = std::to_string(start.line + 1);
    const std::string column = std::to_string(start.column + 1);
    std::string message = diagnostic.message;
    for (const RelatedFinding& related : diagnostic.related) message += "; " + std::string(severityWord(related.severity)) + ": " + related.message;
    const std::string code(nameOf(diagnostic.code));
    std::string element = "    <testcase name=\"vorn-check." + code + "\" classname=\"" + name_ + "\" file=\"" + name_ + "\" line=\"" + line + "\">\n";
    element += "      <failure message=\"" + xmlAttribute(message) + "\" type=\"" + std::string(severityWord(diagnostic.severity)) + "\">";
    // The failure's body repeats the finding in the manner of a compiler line, place and code
    // included. The escaping made for attributes also holds for element text.
    element += name_ + ":" + line + ":" + column + ": " + std::string(severityWord(diagnostic.severity)) + ": " + xmlAttribute(message) + " [" + code + "]";
    element += "</failure>\n    </testcase>\n";
    return element;
}

std::string JunitFormat::end() const { return "  </testsuite>\n"; }

// Members are initialised in the order the class declares them, so lines_ must come before the
// three cursors made from it. Starts, ends and related places are looked up through separate
// cursors, with columns in UTF-16 units.
SarifFormat::SarifFormat(const ReportedFile& file)
    : lines_(file.text, LineEnds::any),
      starts_(lines_, ColumnUnit::utf16),
      ends_(lines_, ColumnUnit::utf16),
      related_(lines_, ColumnUnit::utf16),
      uri_(uriOf(file.shown)) {}

void SarifFormat::result(const Diagnostic& diagnostic, JsonWriter& out, const EditsOf& editsOf) {
    const std::span<const CodeInfo> codes = diagnosticCodes();
    // The rule's index is its place in diagnosticCodes(), the list from which
    // sarifLogWithoutResults builds the rules in the same order. The code therefore has to be in
    // that list, and the two must keep to one order.
    const auto rule = std::find_if(codes.begin(), codes.end(), [&](const CodeInfo& c) { return c.code == diagnostic.code; });
    const LinePosition start = starts_.position(diagnostic.range.begin);
    const LinePosition end = ends_.position(diagnostic.range.end);
    out.beginObject();
    // The key is written while the arguments are evaluated, before the called method writes the
    // value; the same holds for the other calls given out.key(...).
    if (!diagnostic.fixes.empty()) fixes(diagnostic.fixes, editsOf, out.key("fixes"));
    out.key("level").value(severityWord(diagnostic.severity));
    out.key("locations").beginArray().beginObject();
    physicalLocation(start, end, out.key("physicalLocation"));
    out.endObject().endArray();
    out.key("message").beginObject().key("text").value(diagnostic.message).endObject();
    if (!diagnostic.related.empty()) relatedLocations(diagnostic.related, out.key("relatedLocations"));
    out.key("ruleId").value(nameOf(diagnostic.code)).key("ruleIndex").value(rule - codes.begin());
    out.endObject();
}

// The end is exclusive, as in SARIF: a range over columns 4 to 6 counted from 0 has its end at 7
// and gives startColumn 5 and endColumn 8.
void SarifFormat::physicalLocation(LinePosition start, LinePosition end, JsonWriter& out) const {
    out.beginObject().key("artifactLocation").beginObject().key("uri").value(uri_).endObject();
    out.key("region").beginObject().key("endColumn").value(end.column + 1).key("endLine").value(end.line + 1);
    out.key("startColumn").value(start.column + 1).key("startLine").value(start.line + 1).endObject();
    out.endObject();
}

void SarifFormat::fixes(const std::vector<Fix>& fixes, const EditsOf& editsOf, JsonWriter& out) const {
    out.beginArray();
    for (std::size_t index = 0; index < fixes.size(); ++index) {
        const Fix& fix = fixes[index];
        out.beginObject().key("artifactChanges").beginArray().beginObject();
        out.key("artifactLocation").beginObject().key("uri").value(uri_).endObject();
        out.key("replacements").beginArray();
        const auto replacement = [&out](const Edit& edit) {
            out.beginObject().key("deletedRegion").beginObject();
            // Unlike the regions of locations, a replaced region is given in bytes from the start
            // of the file, counted from 0. An edit of bytes 10 to 14, end exclusive, has offset 10
            // and length 4; a pure insertion has length 0.
            out.key("byteLength").value(edit.range.end - edit.range.begin).key("byteOffset").value(edit.range.begin);
            out.endObject().key("insertedContent").beginObject().key("text").value(edit.replacement).endObject();
            out.endObject();
        };
        if (fix.editsLeftOut && editsOf) {
            editsOf(index, replacement);
        } else {
            for (const Edit& edit : fix.edits) replacement(edit);
        }
        out.endArray().endObject().endArray();
        out.key("description").beginObject().key("text").value(fix.title).endObject().endObject();
    }
    out.endArray();
}

void SarifFormat::relatedLocations(const std::vector<RelatedFinding>& related, JsonWriter& out) {
    out.beginArray();
    // Ids start again at 0 for each result, so they tell related locations apart only within one
    // result.
    std::size_t id = 0;
    for (const RelatedFinding& consequence : related) {
        const LinePosition from = related_.position(consequence.range.begin);
        const LinePosition to = related_.position(consequence.range.end);
        out.beginObject().key("id").value(id++);
        // A related location has no rule of its own in SARIF, so the code is put into its text.
        out.key("message").beginObject().key("text").value(consequence.message + " [" + std::string(nameOf(consequence.code)) + "]");
        out.endObject();
        physicalLocation(from, to, out.key("physicalLocation"));
        out.endObject();
    }
    out.endArray();
}

nlohmann::json sarifLogWithoutResults() {
    nlohmann::json rules = nlohmann::json::array();
    for (const CodeInfo& info : diagnosticCodes()) {
        rules.push_back({{"id", info.name},
                         {"helpUri", documentationOf(info.code)},
                         {"shortDescription", {{"text", info.description}}},
                         {"defaultConfiguration", {{"level", severityWord(info.severity)}}}});
    }
    // The results stay an empty array, to be filled through StreamedArray. The column kind must
    // agree with the UTF-16 cursors of SarifFormat, or viewers would misplace columns after
    // characters beyond the basic plane.
    return {{"$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json"},
            {"version", "2.1.0"},
            {"runs", {{{"tool", {{"driver", {{"name", "vorn-check"}, {"version", VORN_VERSION}, {"informationUri", documentationPage()}, {"rules", rules}}}}},
                       {"columnKind", "utf16CodeUnits"},
                       {"results", nlohmann::json::array()}}}}};
}

// emptyArray is text such as "results": [] that must occur in the dump and end with the closing
// bracket; its first occurrence is where the document is split. If its line is indented by 6
// spaces, the elements get 8 and the closing bracket 6 again.
StreamedArray::StreamedArray(const nlohmann::json& document, std::string_view emptyArray, bool ascii) : ascii_(ascii) {
    const std::string dumped = dump(document);
    const std::size_t at = dumped.find(emptyArray);
    const std::size_t split = at + emptyArray.size() - 1;  // before the empty array's ]
    const std::size_t lineStart = dumped.rfind('\n', at) + 1;  // 0 when there is no line feed before it
    const std::size_t indent = dumped.find_first_not_of(' ', lineStart) - lineStart;
    opening_ = dumped.substr(0, split);
    closing_ = dumped.substr(split) + "\n";
    closingIndent_ = std::string(indent, ' ');
    elementIndent_ = std::string(indent + 2, ' ');
}

std::string StreamedArray::dump(const nlohmann::json& value) const {
    // Bytes that are not valid UTF-8 become replacement characters; the library's default is to
    // throw on them.
    return value.dump(2, ' ', ascii_, nlohmann::json::error_handler_t::replace);
}

JsonWriter StreamedArray::element(std::string& out) {
    // The separator goes before an element and not after it, so the number of elements need not be
    // known ahead. The caller writes one whole value through the writer before asking for the
    // next.
    out += count_++ == 0 ? "\n" : ",\n";
    out += elementIndent_;
    // The depth is given in levels of two spaces, so an indent of 8 starts the writer at level 4
    // and its inner lines align with the document.
    return JsonWriter(out, 2, ascii_, elementIndent_.size() / 2);
}

// With no elements the bracket follows the opening directly, which gives the document as it was
// dumped; otherwise it goes on a line of its own.
std::string StreamedArray::closing() const { return (count_ == 0 ? "" : "\n" + closingIndent_) + closing_; }

}  // namespace vorn::check
