// Test support: a console captured in memory, with process endings turned into exceptions,
// and token comparison.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logger.h"
#include "token.h"

namespace vorn::testing {

// Thrown in place of ending the process.
struct ProcessEnded {
    int status;
};

// While alive, everything written to standard output lands in `output()` and an ending of the
// process throws ProcessEnded. Also empties logList, so each test sees only its own entries.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    // What reached standard output, flushed or not.
    std::string output() const;
    // The bytes that reached the sink, i.e. were flushed.
    static const std::string& flushed();
};

// The output and the ending status (nullopt when the code returned) of running `code`.
struct Outcome {
    std::string output;
    std::optional<int> status;
};

template <class Code>
Outcome capture(Code&& code) {
    CapturedConsole console;
    Outcome outcome;
    try {
        code();
    } catch (const ProcessEnded& ended) {
        outcome.status = ended.status;
    }
    outcome.output = console.output();
    return outcome;
}

// Same keyword, kinds and literal; decimals compare by their bits, so NaN matches NaN.
bool sameToken(const Token& a, const Token& b);

}  // namespace vorn::testing
