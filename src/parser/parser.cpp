// The Parser's operations: each runs the block splitter with the sinks it needs.
#include "parser/parser.h"

#include "output.h"
#include "parser/numbers.h"
#include "parser/sinks.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

// Builds the parser's statement list.
struct LinesSink {
    Parser& parser;

    void take(const SplitBatch& batch) {
        batch.forEach([this](const SplitEvent& event) {
            // An end with no words before it still records a statement, so ";;" gives two empty
            // ones.
            if (event.endsStatement()) {
                endStatement();
            } else {
                // The word is copied because the event only views the text or the splitter's
                // storage, which is gone once split returns.
                parser.currentLine.emplace_back(event.word());
            }
        });
    }
    // Keeps a last statement that has no semicolon: "a; b" gives two statements, while "a;" gives
    // one, since nothing is open at its end.
    void endText() {
        if (!parser.currentLine.empty()) endStatement();
    }

private:
    void endStatement() {
        parser.lines.push_back(std::move(parser.currentLine));
        // A moved-from vector has unspecified contents, so it is emptied before the next
        // statement's words arrive.
        parser.currentLine.clear();
    }
};

}  // namespace

bool Parser::canInt(const std::string& word) { return convertInt(word).accepted; }

void appendDumpedWords(std::string& dump, const std::vector<std::string>& statement) {
    for (const std::string& word : statement) dump.append(word).append(", ");
}

bool Parser::canDec(const std::string& word) { return convertDec(word).has_value(); }

void Parser::parseLines(std::string text, Logger log) {
    log.debug("Parsing lines...");
    currentLine.clear();
    lines.clear();
    LinesSink sink{*this};
    split(text, TextForm::joinedLines, sink);
    log.debug("Lines have been parsed.");
    // The size is an upper bound: "a;" dumps as "a, " and a line feed, 4 bytes against 3 * 2 + 1 =
    // 7.
    log.debugInPlace(maxDumpSize(text.size()), [this](std::string& dump) {
        for (const std::vector<std::string>& line : lines) {
            appendDumpedWords(dump, line);
            dump.push_back('\n');
        }
    });
}

void Parser::processLines() {
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) tokens.push_back(toToken(classifyWord(word)));
        tokens.emplace_back();
    }
}

void Parser::writeTrace(std::string_view text, TextForm form) {
    writeOutput("Debug: Parsing lines...\nDebug: Lines have been parsed.\nDebug: ");
    DumpSink sink(writeOutput);
    split(text, form, sink);
    // The sink flushes its buffer in endText, which split calls before returning, so this line
    // feed lands after the whole dump.
    writeOutput("\n");
}

void Parser::streamTokens(std::string_view text, TokenDetail detail, const TokenBatchSink& sink, TextForm form) {
    // Once the receiver declines more, the sink ignores later batches, though the splitter still
    // scans to the text's end.
    TokenSink tokenSink(sink, detail);
    split(text, form, tokenSink);
}

}  // namespace vorn
