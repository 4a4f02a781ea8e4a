// How vorn-check shows what the analysis found: as compilers print it (with the source line and
// a caret under the range, or one line a finding), as JSON, or as SARIF. Only formats text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"

namespace vorn::check {

// One file's findings, with what it takes to show them.
struct FileReport {
    std::string shown;       // the name to print: the path, or <stdin>
    std::string_view text;   // the file's contents
    const Analysis& analysis;
    std::vector<Diagnostic> diagnostics;  // those to print, in order
};

// Colours as compilers use them on a terminal.
struct Palette {
    bool on = false;
};

// "file:line:column: severity: message [code]", lines counted at line feeds and columns in
// bytes, as the interpreter reads the file; with `caret`, the source line and a caret line under
// it. Nothing in a name or a line reaches a terminal raw (vorn::shownText): carets stand under
// their characters by the columns a terminal gives them, and a long line is cut around its caret.
std::string compilerReport(const FileReport& file, bool caret, Palette palette);

// JSON objects, one a finding: file, line, column, endLine, endColumn (1-based, bytes),
// severity, code and message.
void addJson(const FileReport& file, nlohmann::json& all);

// A SARIF 2.1.0 log of one run: the tool with a rule for every code, and the results of every
// file with their regions (lines at CR, LF or CRLF; columns in UTF-16 code units, SARIF's
// default) and their fixes.
nlohmann::json sarifLog(const std::vector<FileReport>& files);

// The closing line of a text report, as linters give it: how many findings of each severity in
// how many files, and how many an evident fix would mend.
class Summary {
public:
    void add(const std::vector<Diagnostic>& diagnostics);

    // "1 error, 3 warnings in 2 files (2 fixable with --fix)" and a line feed; with
    // `offerFixes` false, without the part in brackets; nothing when nothing was found.
    std::string closingLine(bool offerFixes) const;

private:
    std::size_t errors_ = 0;
    std::size_t warnings_ = 0;
    std::size_t notes_ = 0;
    std::size_t fixable_ = 0;
    std::size_t files_ = 0;
};

// The name severities have in the compiler format, which are SARIF's levels too: error,
// warning, note.
std::string_view severityWord(Severity severity);

}  // namespace vorn::check
