// The interactive session's statements: cut at their semicolons, traced and run one by one.
#include "driver/session.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "analysis/analysis.h"
#if defined(VORN_SESSION_SETTINGS)
#include <filesystem>

#include "check/config.h"
#endif

#include "driver/console.h"
#include "driver/run.h"
#include "parser/parser.h"
#include "version.h"

namespace vorn {

// Each byte is read once: the scan goes on from where the last line's stopped, in the state it
// left, and what the statements took goes from the front once a line is done.
std::optional<int> Session::takeLine(std::string_view line) {
    pending_.append(line);
    std::size_t start = 0;
    std::optional<int> status;
    while (!status && scanned_ < pending_.size()) {
        const char byte = pending_[scanned_++];
        if (!state_.endsStatement(byte)) continue;  // a typed line holds no line feed
        status = runStatement(std::string_view(pending_).substr(start, scanned_ - start));
        start = scanned_;
    }
    pending_.erase(0, start);
    scanned_ -= start;
    return status;
}

std::optional<int> Session::finish() {
    const std::string rest = std::move(pending_);
    dropOpenStatement();
    if (rest.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return runStatement(rest);
}

// Under --debug each statement's line of the statement dump comes first, "Debug: " and its
// words each followed by ", ", as a file's trace holds it.
std::optional<int> Session::runStatement(std::string_view text) {
    if (log_.debugPrint) {
        Parser parser;
        parser.parseLines(std::string(text), Logger{});
        std::string line;
        for (const std::vector<std::string>& statement : parser.lines) appendDumpedWords(line, statement);
        log_.debug(line);
    }
    Logger quiet = log_;
    quiet.debugPrint = false;
    const std::optional<int> status = runProgram(text, quiet, TextForm::joinedLines);
    consoleFlush();
    if (explain_ && !status) explainStatement(text);
    return status;
}

// The checker's findings for a statement, as it shows them (each consequence inside its cause),
// but the errors: the run wrote their error lines already. A few at most: a statement typed is
// short, and a screen of notes would hide what it printed.
void Session::explainStatement(std::string_view text) const {
    constexpr std::size_t told = 3;
    const Analysis analysis = analyse(text);
    std::size_t count = 0;
    for (std::size_t i = 0; i < analysis.findings.size() && count < told; ++i) {
        const Finding& finding = analysis.findings[i];
        if (finding.severity == Severity::error || !analysis.showsAlone(i)) continue;
        explain_(analysis.messageOf(finding) + " [" + std::string(nameOf(finding.code)) + "]");
        ++count;
    }
}

bool explainsBySettings() {
#if !defined(VORN_SESSION_SETTINGS)
    return true;  // no folders to hold a setting
#else
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return true;
    check::SettingsFinder finder(codeNamed);
    const std::optional<check::SettingsFinder::Found> found = finder.settingsFor(folder);
    // A file the checker refuses is the checker's to tell of: the session explains as it would.
    return !found || !found->problem.empty() || found->settings.explain.value_or(true);
#endif
}

SessionInput plainInput() {
    SessionInput input;
    input.readLine = [](std::string_view) {
        LineRead read;
        char* buffer = nullptr;
        std::size_t capacity = 0;
        const ssize_t got = ::getline(&buffer, &capacity, stdin);
        if (got >= 0) {
            read.kind = LineRead::line;
            read.text.assign(buffer, static_cast<std::size_t>(got));
            if (!read.text.empty() && read.text.back() == '\n') read.text.pop_back();
        }
        std::free(buffer);
        return read;
    };
    input.greet = [](std::string_view) {};
    input.close = [] {};
    return input;
}

int runSession(Logger log, const SessionInput& input) {
    Session session(log, input.explain);
    // Two lines that fit a terminal of 80 columns.
    input.greet("vorn " VORN_VERSION ": each statement runs when its ; is typed. Lines join as in a\n"
                "file: a line break separates nothing. Ctrl-D ends; Ctrl-C drops what is typed.\n");
    std::optional<int> status;
    std::string typed;  // the lines of the statement being typed, joined as the run joins them
    while (!status) {
        LineRead read = input.readLine(session.statementOpen() ? "...> " : "vorn> ");
        if (read.kind == LineRead::end) {
            status = session.finish().value_or(0);
        } else if (read.kind == LineRead::interrupted) {
            session.dropOpenStatement();
            typed.clear();
        } else {
            typed += read.text;
            status = session.takeLine(read.text);
            // A statement typed over several lines is recalled whole, as one line that means
            // the same, since a line break separates nothing.
            if (!session.statementOpen()) {
                if (typed.find_first_not_of(' ') != std::string::npos && input.remember) input.remember(typed);
                typed.clear();
            }
        }
    }
    input.close();
    return *status;
}

}  // namespace vorn
