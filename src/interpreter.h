// Runs a program's tokens: cuts them into statements at END tokens and executes each in turn.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "logger.h"
#include "operand_rule.h"
#include "parser/statement_machine.h"
#include "token.h"

namespace vorn {

class Interpreter {
public:
    // Moves the cursor one token forward and gives a copy of the token there, if any.
    std::optional<Token> consume();

    // A copy of the token `offset` places from the cursor, if any; the cursor stays.
    std::optional<Token> peek(std::ptrdiff_t offset) const;

    // Stores `list`, logs its size, and runs its statements in order. A statement runs as soon
    // as it is cut, so its output is written before the next is looked at. An `exit` with an
    // integer ends the process here.
    void convertToTokens(std::vector<Token> list);

    // Runs one statement: each `print` writes the value after it, each `exit` ends the process
    // with the integer after it; misuse is reported and the statement goes on.
    void executeCode(std::vector<Token> statement);

    // The same grouping and effects as convertToTokens, for tokens that arrive in batches
    // without being kept: the batches in order, then endStream (logTokenCount logs the count
    // as convertToTokens does, for a caller that keeps the log). The run itself uses these.
    // runBatch stops at an `exit` with an integer and gives its status, leaving the ending of
    // the process to the caller; no batch may follow it.
    void logTokenCount(std::size_t count) const;
    std::optional<int> runBatch(std::span<const TokenView> batch);
    void endStream();

    std::vector<Token> tokens;
    Logger log;
    std::ptrdiff_t pos = -1;

private:
    void group(const TokenView& token);
    void closeStatement() { machine_.endStatement(); }
    void step(const TokenView& token);
    void print(const TokenView& operand) const;
    void exitWith(const TokenView& operand);
    OperandOutcome takeOperandOf(keywords statement, const TokenView& operand) const;
    void act(const OperandOutcome& outcome) const;

    StatementMachine machine_;  // what the token before the current one asked for
    std::optional<int> exitStatus_;
    bool atStatementStart_ = true;
    mutable char scratch_[32];  // where a printed number is formatted
};

}  // namespace vorn
