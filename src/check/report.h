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
// it, control bytes shown as \r and \t.
std::string compilerReport(const FileReport& file, bool caret, Palette palette);

// JSON objects, one a finding: file, line, column, endLine, endColumn (1-based, bytes),
// severity, code and message.
void addJson(const FileReport& file, nlohmann::json& all);

// A SARIF 2.1.0 log of one run: the tool with a rule for every code, and the results of every
// file with their regions (lines at CR, LF or CRLF; columns in UTF-16 code units, SARIF's
// default) and their fixes.
nlohmann::json sarifLog(const std::vector<FileReport>& files);

// The name severities have in the compiler format, which are SARIF's levels too: error,
// warning, note.
std::string_view severityWord(Severity severity);

}  // namespace vorn::check
