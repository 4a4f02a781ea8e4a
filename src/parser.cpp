// The Parser's operations: each runs the block splitter with the sinks it needs.
#include "parser.h"

#include "parser/numbers.h"
#include "parser/sinks.h"
#include "parser/splitter.h"

namespace vorn {

// Splits program text into words through sinks, in stages or in one pass. In stages, parseLines
// fills lines and processLines then turns them into tokens. The one-pass calls skip both members
// and write the dump, hand tokens to the caller's sink, or do both.
bool Parser::canInt(const std::string& word) { return convertInt(word).accepted; }

// A numeric prefix is enough: "1.5x" passes, but "1e999" fails as out of range.
bool Parser::canDec(const std::string& word) { return convertDec(word).has_value(); }

void Parser::parseLines(std::string text, Logger log) {
    log.debug("Parsing lines...");
    currentLine.clear();
    lines.clear();
    LinesSink sink{*this};
    split(text, TextForm::joinedLines, sink);
    log.debug("Lines have been parsed.");
    log.debugInPlace(maxDumpSize(text.size()), [this](std::string& dump) {
        for (const std::vector<std::string>& line : lines) {
            for (const std::string& word : line) dump.append(word).append(", ");
            dump.push_back('\n');
        }
    });
}

// Appends to tokens without clearing them, so a second call adds the same tokens again.
void Parser::processLines() {
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) tokens.push_back(toToken(classifyWord(word)));
        // A default token closes each line, even an empty one.
        tokens.emplace_back();
    }
}

std::size_t Parser::describeLines(std::string_view text, Logger log, TextForm form) {
    log.debug("Parsing lines...");
    // Splitting writes nothing, so announcing its end first changes no output; it lets the
    // dump be built straight into the log instead of being copied there.
    log.debug("Lines have been parsed.");
    std::size_t tokenCount = 0;
    // The builder runs before debugInPlace returns, so tokenCount is set by the time it is
    // returned.
    log.debugInPlace(maxDumpSize(text.size()), [&](std::string& dump) {
        DumpSink sink(dump);
        split(text, form, sink);
        tokenCount = sink.tokenCount();
    });
    return tokenCount;
}

void Parser::streamTokens(std::string_view text, TokenDetail detail, const TokenBatchSink& sink, TextForm form) {
    TokenSink tokenSink(sink, detail);
    split(text, form, tokenSink);
}

std::size_t Parser::streamTokens(std::string_view text, TokenDetail detail, Logger log, std::string& heldEntries,
                                 const TokenBatchSink& sink, TextForm form) {
    log.debug("Parsing lines...");
    log.debug("Lines have been parsed.");
    std::size_t tokenCount = 0;
    log.debugInPlace(maxDumpSize(text.size()), [&](std::string& dump) {
        // Must be in place before the split: dump is logList itself, so an entry appended there
        // while the sink runs would land in the middle of the dump.
        const LogRedirect redirect(heldEntries);
        DumpSink dumpSink(dump);
        TokenSink tokenSink(sink, detail);
        BothSinks<DumpSink, TokenSink> both{dumpSink, tokenSink};
        split(text, form, both);
        tokenCount = dumpSink.tokenCount();
    });
    return tokenCount;
}

}  // namespace vorn
