// The driver: the command line, reading the program, and one run through parser and interpreter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "driver/session.h"

namespace vorn {

// Set by the option scan when it meets --debug; nothing clears it.
extern bool debugMode;

// The command line, program name first, with the options taken out.
class ArgParser {
public:
    // Scans the arguments in order, up to a "--": --debug sets debugMode; --help writes the
    // usage text and --version the version line, and either ends the process with status 0
    // (the first met wins); -e takes the next argument as a line of the program; -i asks for
    // an interactive session, and --no-explain one that does not explain its silent statements.
    // Every other argument stays where it is, and every argument
    // after "--" is kept as it is, options or not.
    ArgParser(int argc, char** argv);

    // A copy of the argument at `index`, or the empty string when there is none.
    std::string getArg(std::ptrdiff_t index) const;

    std::vector<std::string> args;
    std::vector<std::string> programLines;  // the texts of -e, in order
    bool programTextMissing = false;        // an -e was the last argument
    bool interactive = false;               // -i
    bool explain = true;                    // unless --no-explain: the session tells why a statement did nothing
};

// A whole run, as the process entry gives it: returns the status of a run that reaches its
// end (0); --help, --version, a missing or unreadable file, `exit`, the end of an interactive
// session and a failed write end the process instead. An interactive session (-i) reads the
// lines that `sessionInput` gives.
int runMain(int argc, char** argv, SessionInput (*sessionInput)() = plainInput);

}  // namespace vorn
