// Standard output, through which every byte vorn prints passes, and the ending of the process;
// connected as the library's output (output.h) in every program that links it.
#pragma once

#include <string_view>

namespace vorn {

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
