// The interactive session: statements typed a line at a time, each run as soon as its
// semicolon is typed; where the lines come from is the caller's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "logger.h"
#include "parser/literal_state.h"

namespace vorn {

// One read from the session's input.
struct LineRead {
    enum Kind { line, interrupted, end } kind = end;  // interrupted: Ctrl-C
    std::string text;                                 // the line, without its line end
};

// Where a session's lines come from: a terminal with prompts, line editing and history, or
// plain lines from a pipe or a file.
struct SessionInput {
    std::function<LineRead(std::string_view prompt)> readLine;
    std::function<void(std::string_view)> greet;  // says how the session reads lines, where someone reads it
    std::function<void()> close;                  // at the end: saves the history, ends the line
    std::function<void(std::string_view)> remember;  // a statement typed, for recalling it; may be empty
    // Tells, beneath a statement, why it did nothing or otherwise than it shows: where someone
    // reads the output on a terminal. Empty elsewhere, so that piped runs stay as they are.
    std::function<void(std::string_view)> explain;
};

// Plain lines from standard input, without prompts or editing.
SessionInput plainInput();

// Accumulates typed lines, joined as a file's lines are, and runs each statement as soon as
// its semicolon arrives.
class Session {
public:
    explicit Session(Logger log, std::function<void(std::string_view)> explain = nullptr)
        : log_(log), explain_(std::move(explain)) {}

    // Takes one line and runs every statement it completes. Gives the status of an `exit`
    // that ended the run.
    std::optional<int> takeLine(std::string_view line);

    // At the end of the input: runs what is open, as the end of a file would.
    std::optional<int> finish();

    // Ctrl-C: forgets the statement being typed.
    void dropOpenStatement() {
        pending_.clear();
        scanned_ = 0;
        state_ = {};
    }

    // Whether a statement has been begun and not ended.
    bool statementOpen() const { return pending_.find_first_not_of(' ') != std::string::npos; }

private:
    std::optional<int> runStatement(std::string_view text);
    void explainStatement(std::string_view text) const;

    Logger log_;
    std::function<void(std::string_view)> explain_;
    std::string pending_;    // what is typed and not yet run
    std::size_t scanned_ = 0;  // how much of it has been read for a statement's end
    LiteralState state_;     // the literals and the backslash's shield there
};

// Runs a session on `input` until its end or an `exit`, and gives the status to end with.
int runSession(Logger log, const SessionInput& input);

// Whether the session explains its silent statements, as the nearest .vorn-check at or above
// the working folder says (explain=yes|no): yes unless it says no.
bool explainsBySettings();

}  // namespace vorn
