// How vorn-check shows what the analysis found: as compilers print it (with the source line and
// a caret under the range, or one line a finding), as JSON, or as SARIF. Only formats text.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "json/json_writer.h"

namespace vorn::check {

// Colours as compilers use them on a terminal.
struct Palette {
    bool on = false;
};

// A file whose findings are reported.
struct ReportedFile {
    std::string shown;      // the name to print: the path, or <stdin>
    std::string_view text;  // the file's contents
};

// "file:line:column: severity: message [code]", lines counted at line feeds and columns in
// bytes, as the interpreter reads the file; with `caret`, the source line and a caret line under
// it. Nothing in a name or a line reaches a terminal raw (vorn::shownText): carets stand under
// their characters by the columns a terminal gives them, and a long line is cut around its caret.
class CompilerFormat {
public:
    CompilerFormat(const ReportedFile& file, bool caret, Palette palette);
    // The entries of a file's diagnostics are asked for in order: their lines are counted from
    // the one before, with no index of the lines held.
    std::string entry(const Diagnostic& diagnostic);

private:
    std::string noteLine(const RelatedFinding& related);
    void appendPlace(std::string& out, LinePosition start) const;

    std::string_view text_;
    std::string name_;
    LineFeedCursor lines_;
    bool caret_;
    Palette palette_;
};

// JSON objects, one a finding: file, line, column, endLine, endColumn (1-based, bytes),
// severity, code and message, the consequences told with it as `related` (objects of the
// same fields but the file), and its fixes as `fixes`: each with its title, whether it is
// evident (what --fix makes), and its edits, each the place it replaces and the text put there.
class JsonFormat {
public:
    // The edits of fix `index` of the diagnostic written, each handed to `each` as it is made:
    // a fix of the whole text has an edit a line, which the diagnostic does not hold.
    using EditsOf = std::function<void(std::size_t index, const std::function<void(const Edit&)>& each)>;

    explicit JsonFormat(const ReportedFile& file);
    void entry(const Diagnostic& diagnostic, JsonWriter& out, const EditsOf& editsOf = nullptr);  // asked for in order, as above

private:
    void placed(ByteRange range, Severity severity, Code code, std::string_view message, const std::string* file,
                const std::vector<RelatedFinding>* related, JsonWriter& out);
    void fixes(const std::vector<Fix>& fixes, const EditsOf& editsOf, JsonWriter& out);

    std::string shown_;
    LineFeedCursor lines_;
    const std::vector<Fix>* fixes_ = nullptr;  // of the entry being written
    const EditsOf* editsOf_ = nullptr;
};

// GitHub Actions' workflow commands, a line a finding, which a workflow's log shows as
// annotations on the lines: "::warning file=NAME,line=L,col=C,endLine=L,endColumn=C,title=
// vorn-check (CODE)::MESSAGE", lines and columns as in JSON, notes as "notice", the consequences
// told with a finding on lines of its message of their own.
class GithubFormat {
public:
    explicit GithubFormat(const ReportedFile& file);
    std::string entry(const Diagnostic& diagnostic);  // asked for in order, as above

private:
    std::string file_;  // as a property of the command
    LineFeedCursor lines_;
};

// GitLab's code quality report, an object a finding: check_name (the code), description (the
// message), a fingerprint made of the file, the code, the place and the message, severity
// (major for an error, minor for a warning, info for a note) and location (path, lines.begin).
class GitlabFormat {
public:
    explicit GitlabFormat(const ReportedFile& file);
    void entry(const Diagnostic& diagnostic, JsonWriter& out);  // asked for in order, as above

private:
    std::string shown_;
    LineFeedCursor lines_;
};

// Checkstyle's XML, as ShellCheck writes it: a file element for each file with findings, an
// error element a finding (line, column, severity error, warning or info, message, and source
// vorn-check.CODE). Bytes that are no UTF-8 become U+FFFD.
class CheckstyleFormat {
public:
    explicit CheckstyleFormat(const ReportedFile& file);
    std::string entry(const Diagnostic& diagnostic);  // the file's opening before the first
    std::string end() const;                          // the file's closing, if it was opened

    static std::string_view documentOpening();
    static std::string_view documentClosing();

private:
    std::string name_;
    LineFeedCursor lines_;
    bool opened_ = false;
};

// JUnit's XML, as CI servers read test reports: a testsuite a file, named for it, with the
// count of its findings; a failing testcase a finding (named vorn-check.CODE, with its line),
// whose failure holds the message and the line a compiler would print; a file without findings
// one passing testcase. Bytes that are no UTF-8 become U+FFFD.
class JunitFormat {
public:
    // `findings` is how many entries the file will have.
    JunitFormat(const ReportedFile& file, std::size_t findings);
    std::string opening() const;  // the file's testsuite, and its one passing testcase if it has no findings
    std::string entry(const Diagnostic& diagnostic);
    std::string end() const;

    static std::string_view documentOpening();
    static std::string_view documentClosing();

private:
    std::string name_;
    std::size_t findings_;
    LineFeedCursor lines_;
};

// SARIF 2.1.0 results, one a finding, with their regions (lines at CR, LF or CRLF; columns in
// UTF-16 code units, SARIF's default), their fixes and, as related locations, the consequences
// told with them; the findings of a file in order.
class SarifFormat {
public:
    // The edits of fix `index` of the diagnostic written, each handed to `each` as it is made:
    // for a fix whose edits are left out of it (Fix::editsLeftOut).
    using EditsOf = std::function<void(std::size_t index, const std::function<void(const Edit&)>& each)>;

    explicit SarifFormat(const ReportedFile& file);
    void result(const Diagnostic& diagnostic, JsonWriter& out, const EditsOf& editsOf = nullptr);

private:
    void physicalLocation(LinePosition start, LinePosition end, JsonWriter& out) const;
    void fixes(const std::vector<Fix>& fixes, const EditsOf& editsOf, JsonWriter& out) const;
    void relatedLocations(const std::vector<RelatedFinding>& related, JsonWriter& out);

    LineIndex lines_;
    PositionCursor starts_;
    PositionCursor ends_;
    PositionCursor related_;
    std::string uri_;
};

// The SARIF log of one run, the tool with a rule for every code, with no results yet.
nlohmann::json sarifLogWithoutResults();

// A JSON document whose one large array is written an element at a time, as it is made, in
// the bytes a dump of the whole document with an indent of 2 would have. The document is
// given with that array empty; `emptyArray` is the text of it in the dump (`[]`, or
// `"results": []`). Bytes that are no UTF-8 become U+FFFD, and with `ascii` all but ASCII is
// escaped.
class StreamedArray {
public:
    StreamedArray(const nlohmann::json& document, std::string_view emptyArray, bool ascii);
    const std::string& opening() const { return opening_; }
    // Appends what comes before the next element to `out` and gives a writer of the element
    // in its place.
    JsonWriter element(std::string& out);
    std::string closing() const;  // with the document's last line feed

private:
    std::string dump(const nlohmann::json& value) const;

    bool ascii_;
    std::string opening_;
    std::string closing_;
    std::string closingIndent_;
    std::string elementIndent_;
    std::size_t count_ = 0;
};

// The closing line of a text report, as linters give it: how many findings of each severity in
// how many files, and how many an evident fix would mend.
class Summary {
public:
    void add(const Diagnostic& diagnostic);
    // The fixes --fix makes in a file (vorn::fixedTextAndCount): what the closing line offers.
    void addFixable(std::size_t fixes) { fixable_ += fixes; }
    void endFile() { ++files_; }  // of a file with something to report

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
