// The WebAssembly entry, one module for the playground page. Called as `vorn` it is the
// command line; called as `vorn-analysis` it reads a program from standard input and writes
// the analysis as JSON for the page's editor: its words' colours, its diagnostics with their
// fixes and the consequences told with them, what each print writes, and the text with every evident fix made.
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "driver/main.h"
#include "json/json_writer.h"
#include "platform/source_file.h"

namespace {

constexpr std::string_view wordClassName(vorn::WordClass wordClass) {
    switch (wordClass) {
        case vorn::WordClass::keyword: return "keyword";
        case vorn::WordClass::number: return "number";
        case vorn::WordClass::string: return "string";
        case vorn::WordClass::punctuation: return "punctuation";
        case vorn::WordClass::boolean: return "boolean";
    }
    return "string";
}

// Lines end at line feeds, as in the editor, which keeps every other byte as a character;
// columns count UTF-16 units, as JavaScript strings do. Offsets come mostly in order, each
// kind through a cursor of its own, so that a long line is not counted from its start for
// every word on it.
void position(vorn::JsonWriter& out, vorn::PositionCursor& cursor, std::size_t offset) {
    const vorn::LinePosition position = cursor.position(offset);
    out.beginArray().value(position.line).value(position.column).endArray();
}

// The analysis as one JSON object, written into `buffer`, which `flush` empties now and then
// so that a large analysis is not held whole.
class AnalysisWriter {
public:
    AnalysisWriter(std::string_view text, std::string& buffer, std::function<void()> flush)
        : text_(text), analysis_(vorn::analyse(text)), lines_(text, vorn::LineEnds::lineFeed), buffer_(buffer),
          out_(buffer, -1, false), flush_(std::move(flush)) {}

    void write() {
        out_.beginObject().key("diagnostics").beginArray();
        for (const vorn::Diagnostic& diagnostic : analysis_.diagnostics()) {
            writeDiagnostic(diagnostic);
            step();
        }
        // What Fix all makes: every evident fix, as vorn-check --fix and an editor's fix-all make it.
        out_.endArray().key("fixed");
        const std::string fixed = vorn::fixedText(text_);
        if (fixed == text_) {
            out_.null();
        } else {
            out_.value(fixed);
        }
        // What each print or exit that the run reaches does, after its statement's end: an
        // operand joined across lines would put it before a statement that did not make it.
        out_.key("hints").beginArray();
        vorn::PositionCursor hintAt = cursor();
        std::size_t statement = 0;
        for (const vorn::Effect& effect : analysis_.effects) {
            const std::vector<vorn::AnalysedStatement>& statements = analysis_.statements;
            while (statement + 1 < statements.size() && statements[statement].firstWord + statements[statement].wordCount <= effect.word) {
                ++statement;
            }
            const std::size_t end = statement < statements.size() ? statements[statement].range.end : analysis_.words[effect.word].range.end;
            out_.beginObject().key("at");
            position(out_, hintAt, end);
            out_.key("label").value(vorn::hintOf(analysis_, effect)).endObject();
            step();
        }
        out_.endArray().key("words").beginArray();
        vorn::PositionCursor wordFrom = cursor();
        vorn::PositionCursor wordTo = cursor();
        for (const vorn::AnalysedWord& word : analysis_.words) {
            const bool inert = word.role == vorn::WordRole::inert || !word.reachable;
            out_.beginObject().key("class").value(wordClassName(vorn::wordClassOf(analysis_.tokenOf(word))));
            out_.key("from");
            position(out_, wordFrom, word.range.begin);
            out_.key("inert").value(inert).key("to");
            position(out_, wordTo, word.range.end);
            out_.endObject();
            step();
        }
        out_.endArray().endObject();
    }

private:
    vorn::PositionCursor cursor() const { return vorn::PositionCursor(lines_, vorn::ColumnUnit::utf16); }

    void writeDiagnostic(const vorn::Diagnostic& diagnostic) {
        out_.beginObject().key("code").value(vorn::nameOf(diagnostic.code)).key("fixes").beginArray();
        for (const vorn::Fix& fix : diagnostic.fixes) {
            out_.beginObject().key("edits").beginArray();
            for (const vorn::Edit& edit : fix.edits) {
                out_.beginObject().key("from");
                position(out_, edited_, edit.range.begin);
                out_.key("text").value(edit.replacement).key("to");
                position(out_, edited_, edit.range.end);
                out_.endObject();
            }
            out_.endArray().key("preferred").value(fix.preferred).key("title").value(fix.title).endObject();
        }
        out_.endArray().key("from");
        position(out_, diagnosticFrom_, diagnostic.range.begin);
        out_.key("message").value(diagnostic.message).key("related").beginArray();
        for (const vorn::RelatedFinding& consequence : diagnostic.related) {
            out_.beginObject().key("code").value(vorn::nameOf(consequence.code)).key("from");
            position(out_, relatedAt_, consequence.range.begin);
            out_.key("message").value(consequence.message).endObject();
        }
        out_.endArray().key("severity").value(vorn::severityName(diagnostic.severity)).key("to");
        position(out_, diagnosticTo_, diagnostic.range.end);
        out_.key("unnecessary").value(diagnostic.unnecessary).endObject();
    }

    void step() {
        if (buffer_.size() >= 1 << 16) flush_();
    }

    std::string_view text_;
    vorn::Analysis analysis_;
    vorn::LineIndex lines_;
    std::string& buffer_;
    vorn::JsonWriter out_;
    std::function<void()> flush_;
    vorn::PositionCursor diagnosticFrom_ = cursor();
    vorn::PositionCursor diagnosticTo_ = cursor();
    vorn::PositionCursor edited_ = cursor();
    vorn::PositionCursor relatedAt_ = cursor();
};

bool calledAs(const char* argv0, std::string_view name) {
    const std::string_view path = argv0 == nullptr ? "" : argv0;
    return path.substr(path.rfind('/') + 1) == name;
}

int writeAnalysis() {
    const vorn::SourceText source = vorn::readSource("-");
    if (source.error != 0) return 2;
    // Bytes that are no UTF-8 become U+FFFD: JSON text must be Unicode.
    std::string buffer;
    const auto flush = [&buffer] {
        std::cout << buffer;
        buffer.clear();
    };
    AnalysisWriter(source.text(), buffer, flush).write();
    buffer += '\n';
    flush();
    std::cout.flush();
    return std::cout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && calledAs(argv[0], "vorn-analysis")) return writeAnalysis();
    return vorn::runMain(argc, argv);
}
