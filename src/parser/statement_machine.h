// The rule of print and exit, written once for every reader of a program's words: the word
// after a print or exit is its operand, whatever it is, and a statement's end cancels one that
// waits. The interpreter, the run's token sink and the analysis each follow it with one.
#pragma once

#include <cstdint>
#include <optional>

#include "token.h"

namespace vorn {

// What a word does in the run.
enum class WordRole : std::uint8_t {
    statement,  // a print or exit that takes the word after it
    operand,    // the word a print or exit takes
    inert,      // neither: passed over whatever it is
};

class StatementMachine {
public:
    struct Step {
        WordRole role;
        keywords statement;  // for a statement, its keyword; for an operand, the one taking it (else VALUE)
    };

    // The next word, told by its keyword (PRINT, EXIT or any other).
    Step word(keywords keyword) {
        if (waiting_) {
            waiting_ = false;
            return {WordRole::operand, taker_};
        }
        if (keyword == PRINT || keyword == EXIT) {
            waiting_ = true;
            taker_ = keyword;
            return {WordRole::statement, keyword};
        }
        return {WordRole::inert, VALUE};
    }

    // A statement's end: the print or exit it leaves without an operand, if one waits.
    std::optional<keywords> endStatement() {
        if (!waiting_) return std::nullopt;
        waiting_ = false;
        return taker_;
    }

    // Whether a print or exit waits for its operand.
    bool waiting() const { return waiting_; }

private:
    bool waiting_ = false;
    keywords taker_ = PRINT;
};

}  // namespace vorn
