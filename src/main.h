// The driver: the command line, reading the program, and one run through parser and interpreter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logger.h"
#include "platform/source_file.h"

namespace vorn {

// Set by the option scan when it meets --debug; nothing clears it.
extern bool debugMode;

// The command line, program name first, with every --debug taken out.
class ArgParser {
public:
    // Scans the arguments in order: --debug sets debugMode and is removed; --help writes the
    // usage text and ends the process with status 0. Everything else stays where it is.
    ArgParser(int argc, char** argv);

    // A copy of the argument at `index`, or the empty string when there is none.
    std::string getArg(std::ptrdiff_t index) const;

    std::vector<std::string> args;
};

// What reading a program gave: the file's contents as they are, or the errno of the failure.
struct SourceText {
    FileBytes bytes;
    int error = 0;

    std::string_view text() const { return bytes.view(); }
};

// Reads the program at `path` ("-" is standard input), mapped or copied.
SourceText readSource(const std::string& path);

// The joined lines a program file stands for: a first line that starts with "#!" is left
// out, and every line feed is dropped, so the lines are joined with nothing between them. The
// run does the same as it splits, without this copy; tests and fuzzers compare the two.
void joinLines(std::string& raw);

// Runs a program file's contents as read, logging and printing through `log` as a run does.
// Gives the status of an `exit` statement, or nullopt when the program ran to its end.
std::optional<int> runProgram(std::string_view fileContents, Logger log);

// A whole run, as the process entry gives it: returns the status of a run that reaches its
// end (0); --help, a missing or unreadable file, `exit` and a failed write end the process
// instead.
int runMain(int argc, char** argv);

}  // namespace vorn
