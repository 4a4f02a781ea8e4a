// The front end: splits program text into statements of words, and turns words into tokens.
// The how lives beside it: the block splitter and its plain reference, the sinks that turn
// words into the statement list, the dump and tokens, the classifier and the number reading.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logger.h"
#include "parser/classifier.h"
#include "parser/text_form.h"
#include "parser/token_stream.h"
#include "token.h"

namespace vorn {

// A statement's words as the statement dump writes them, each followed by ", " (the streaming
// writer of a file's dump, in sinks.h, writes the same bytes as it splits).
void appendDumpedWords(std::string& dump, const std::vector<std::string>& statement);

class Parser {
public:
    // Replaces `lines` with the statements of `text`, each a list of its words, and writes the
    // debug messages "Parsing lines...", "Lines have been parsed." and the statement dump
    // through `log`. Rejects no text. Leaves `tokens` alone.
    void parseLines(std::string text, Logger log);

    // Appends one token per word of `lines`, and an END after every statement, to `tokens`.
    void processLines();

    // A copy of `tokens`.
    std::vector<Token> getTokens() const { return tokens; }

    // Whether base-10 strtol converts a prefix of `word` to a value in the 32-bit range.
    static bool canInt(const std::string& word);

    // Whether strtod converts a prefix of `word` without a range error.
    static bool canDec(const std::string& word);

    // The run itself uses the two calls below, which keep neither statements nor tokens and
    // log nothing, since nothing reads the log; the calls above, which keep and log what they
    // make, are for callers that look at it. Each reads `text` in the given form: joined
    // lines, as parseLines takes them, or a program file as read.
    //
    // writeTrace writes to the library's output what parseLines prints under --debug for `text`:
    // its three debug lines, the statement dump written as it is made.
    static void writeTrace(std::string_view text, TextForm form = TextForm::joinedLines);

    // Hands `sink` the tokens that parseLines and processLines would make of `text`, in order
    // and in the given detail, until it wants no more. Their string literals point into
    // `text` (or into storage that lives until the call returns).
    static void streamTokens(std::string_view text, TokenDetail detail, const TokenBatchSink& sink,
                             TextForm form = TextForm::joinedLines);

    std::vector<std::string> currentLine;
    std::vector<Token> tokens;
    std::vector<std::vector<std::string>> lines;
};

}  // namespace vorn
