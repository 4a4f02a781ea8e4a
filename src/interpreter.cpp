// Cuts the token list into statements and runs print and exit.
#include "interpreter.h"

#include <string>

#include "operand_rule.h"
#include "output.h"

namespace vorn {

std::optional<Token> Interpreter::consume() {
    ++pos;
    if (pos >= 0 && static_cast<std::size_t>(pos) < tokens.size()) {
        return tokens[static_cast<std::size_t>(pos)];
    }
    return std::nullopt;
}

std::optional<Token> Interpreter::peek(std::ptrdiff_t offset) const {
    const std::ptrdiff_t at = pos + offset;
    if (at < 0 || static_cast<std::size_t>(at) >= tokens.size()) return std::nullopt;
    return tokens[static_cast<std::size_t>(at)];
}

void Interpreter::convertToTokens(std::vector<Token> list) {
    tokens = std::move(list);
    logTokenCount(tokens.size());
    // Walks the tokens the cursor has not taken yet, without copying them.
    while (pos + 1 < static_cast<std::ptrdiff_t>(tokens.size())) {
        ++pos;
        group(viewOf(tokens[static_cast<std::size_t>(pos)]));
        if (exitStatus_) endRun(*exitStatus_);
    }
    endStream();
}

void Interpreter::executeCode(std::vector<Token> statement) {
    for (const Token& token : statement) {
        step(viewOf(token));
        if (exitStatus_) endRun(*exitStatus_);
    }
    closeStatement();
}

std::optional<int> Interpreter::runBatch(std::span<const TokenView> batch) {
    for (const TokenView& token : batch) {
        group(token);
        if (exitStatus_) return exitStatus_;
    }
    return std::nullopt;
}

void Interpreter::endStream() {
    closeStatement();
    atStatementStart_ = true;
}

void Interpreter::logTokenCount(std::size_t count) const {
    log.debug("Alright we got " + std::to_string(count) + " tokens");
}

// A statement starts with whatever token comes first, an END included: so the lone END of an
// empty statement joins the statement after it, where it has no effect. Any later END closes
// the statement and is dropped.
void Interpreter::group(const TokenView& token) {
    if (atStatementStart_) {
        atStatementStart_ = false;
        step(token);
    } else if (token.keyword == END) {
        closeStatement();
        atStatementStart_ = true;
    } else {
        step(token);
    }
}

// One token of a statement: the token after a print or an exit is its operand, whatever it
// is, and is never run itself (the statement machine's rule). A print or exit that ends the
// statement does nothing.
void Interpreter::step(const TokenView& token) {
    const StatementMachine::Step taken = machine_.word(token.keyword);
    if (taken.role != WordRole::operand) return;
    if (taken.statement == PRINT) {
        print(token);
    } else {
        exitWith(token);
    }
}

void Interpreter::print(const TokenView& operand) const { act(takeOperandOf(PRINT, operand)); }

void Interpreter::exitWith(const TokenView& operand) {
    const OperandOutcome outcome = takeOperandOf(EXIT, operand);
    if (outcome.kind == OperandOutcome::exits) {
        exitStatus_ = outcome.status;
    } else {
        act(outcome);
    }
}

OperandOutcome Interpreter::takeOperandOf(keywords statement, const TokenView& operand) const {
    return takeOperand(statement, operand, scratch_);
}

void Interpreter::act(const OperandOutcome& outcome) const {
    if (outcome.kind == OperandOutcome::fails) {
        log.error(outcome.text);
        return;
    }
    writeOutput(outcome.text);
    writeOutput("\n");
    flushOutput();
}

}  // namespace vorn
