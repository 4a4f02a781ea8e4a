// Error and debug lines, and the process-wide in-memory log.
#pragma once

#include <string>
#include <string_view>

#include "output.h"

namespace vorn {

// The in-memory log: one "Kind: message\n" entry per message any Logger that keeps the log
// handled. Nothing reads it back or writes it out, so the run itself makes no entries: its
// trace goes straight to the output (Parser::writeTrace), its interpreter does not log the
// token count (runBatch), and its error lines are not kept (Logger::keepsLog). The Parser's and
// Interpreter's staged calls log everything, for callers that look.
extern std::string logList;

// Writes error lines, and debug lines while its debug printing is on, to the library's output
// (standard output, where vorn's console is connected).
// A plain value: copies are independent, and all of them append to logList.
class Logger {
public:
    // Flips console debug printing.
    void toggleDebugPrint() { debugPrint = !debugPrint; }

    // Writes "Error: message\n" (not flushed) and logs it. The run goes on.
    void error(std::string_view message) const;

    // As error, then ends the process with `status`. Never returns.
    [[noreturn]] void fatalError(std::string_view message, int status) const;

    // Writes "Debug: message\n" (not flushed) only while debugPrint is on; always logs it.
    void debug(std::string_view message) const;

    // As debug, for a message too large to build twice: `build(log)` appends it to the end
    // of the string it is given, the log itself. `sizeHint` is room to reserve.
    template <class Build>
    void debugInPlace(std::size_t sizeHint, Build&& build) const {
        std::string& log = currentLog();
        const std::size_t start = openLogEntry(log, "Debug", sizeHint);
        build(log);
        closeLogEntry(log, start, "Debug: ");
    }

    // Appends "kind: message\n" to logList.
    static void writeToLog(std::string_view kind, std::string_view message);

    bool debugPrint = false;
    // Whether messages go to logList. The run switches it off for its interpreter: nothing
    // reads the log, and a program of a million erring statements would keep a million
    // entries. Every other caller keeps the log as described.
    bool keepsLog = true;

private:
    static std::string& currentLog();
    static std::size_t openLogEntry(std::string& log, std::string_view kind, std::size_t sizeHint);
    void closeLogEntry(std::string& log, std::size_t messageStart, std::string_view consolePrefix) const;
};

}  // namespace vorn
