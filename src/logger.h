// Error and debug lines, the process-wide in-memory log, and the buffered standard output
// that every byte vorn prints passes through.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The in-memory log: one "Kind: message\n" entry per message any Logger handled.
// Nothing reads it back or writes it out.
extern std::string logList;

// Writes error lines, and debug lines while its debug printing is on, to standard output.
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

private:
    static std::string& currentLog();
    static std::size_t openLogEntry(std::string& log, std::string_view kind, std::size_t sizeHint);
    void closeLogEntry(std::string& log, std::size_t messageStart, std::string_view consolePrefix) const;
};

// Standard output. Bytes are buffered until consoleFlush, the end of the process, or a full
// buffer. When a write fails the process ends at once: "vorn: write error: <reason>" goes to
// standard error and the status is 1. A broken pipe keeps its default signal.
void consoleWrite(std::string_view bytes);
void consoleFlush();

// Lets a second thread make standard output's writes from here on, each as it would have been
// made and in the same order, so that a long run goes on while the kernel takes its output.
// Not where hooks are set, threads are missing or the process has one processor to run on.
void consoleWriteBehind();

// Waits until every write handed on has been made; a failed one ends the process as a failed
// write does. Every ending of the process settles first.
void consoleSettle();

// Flushes standard output and ends the process with `status`, as every ending of a run does.
[[noreturn]] void endProcess(int status);

// The seam that tests and fuzzers use to run whole programs in one process: where output
// bytes go (the sink answers false when it could not take them, with errno set) and what
// ending the process does (it must not return; it may throw). Null restores the default.
struct ConsoleHooks {
    bool (*write)(std::string_view bytes) = nullptr;
    void (*exit)(int status) = nullptr;
};
void setConsoleHooks(ConsoleHooks hooks);

}  // namespace vorn
