// The WebAssembly entry, one module for the playground page. Called as `vorn` it is the
// command line; called as `vorn-analysis` it reads a program from standard input and writes
// the analysis as JSON for the page's editor: its words' colours, its diagnostics with their
// fixes and the consequences told with them, what each print writes, and the text with every evident fix made.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "main.h"
#include "platform/source_file.h"

namespace {

using nlohmann::json;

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
json positionOf(vorn::PositionCursor& cursor, std::size_t offset) {
    const vorn::LinePosition position = cursor.position(offset);
    return json::array({position.line, position.column});
}

json analysisJson(std::string_view text) {
    const vorn::Analysis analysis = vorn::analyse(text);
    const vorn::LineIndex lines(text, vorn::LineEnds::lineFeed);
    const auto cursor = [&lines] { return vorn::PositionCursor(lines, vorn::ColumnUnit::utf16); };
    vorn::PositionCursor wordFrom = cursor();
    vorn::PositionCursor wordTo = cursor();
    json words = json::array();
    for (const vorn::AnalysedWord& word : analysis.words) {
        const bool inert = word.role == vorn::WordRole::inert || !word.reachable;
        words.push_back({{"from", positionOf(wordFrom, word.range.begin)},
                         {"to", positionOf(wordTo, word.range.end)},
                         {"class", wordClassName(vorn::wordClassOf(analysis.tokenOf(word)))},
                         {"inert", inert}});
    }
    json diagnostics = json::array();
    vorn::PositionCursor diagnosticFrom = cursor();
    vorn::PositionCursor diagnosticTo = cursor();
    vorn::PositionCursor edited = cursor();
    vorn::PositionCursor relatedAt = cursor();
    for (const vorn::Diagnostic& diagnostic : analysis.diagnostics()) {
        json related = json::array();
        for (const vorn::RelatedFinding& consequence : diagnostic.related) {
            related.push_back({{"from", positionOf(relatedAt, consequence.range.begin)},
                               {"code", vorn::nameOf(consequence.code)},
                               {"message", consequence.message}});
        }
        json fixes = json::array();
        for (const vorn::Fix& fix : diagnostic.fixes) {
            json edits = json::array();
            for (const vorn::Edit& edit : fix.edits) {
                edits.push_back({{"from", positionOf(edited, edit.range.begin)},
                                 {"to", positionOf(edited, edit.range.end)},
                                 {"text", edit.replacement}});
            }
            fixes.push_back({{"title", fix.title}, {"preferred", fix.preferred}, {"edits", edits}});
        }
        diagnostics.push_back({{"from", positionOf(diagnosticFrom, diagnostic.range.begin)},
                               {"to", positionOf(diagnosticTo, diagnostic.range.end)},
                               {"severity", vorn::severityName(diagnostic.severity)},
                               {"code", vorn::nameOf(diagnostic.code)},
                               {"message", diagnostic.message},
                               {"unnecessary", diagnostic.unnecessary},
                               {"fixes", fixes},
                               {"related", related}});
    }
    // After each operand the run reaches, what its print or exit does, as the server's hints.
    json hints = json::array();
    vorn::PositionCursor hintAt = cursor();
    for (const vorn::Effect& effect : analysis.effects) {
        hints.push_back({{"at", positionOf(hintAt, analysis.words[effect.word].range.end)}, {"label", vorn::hintOf(effect)}});
    }
    // What Fix all makes: every evident fix, as vorn-check --fix and an editor's fix-all make it.
    const std::string fixed = vorn::fixedText(text);
    return {{"words", words}, {"diagnostics", diagnostics}, {"hints", hints}, {"fixed", fixed == text ? json(nullptr) : json(fixed)}};
}

bool calledAs(const char* argv0, std::string_view name) {
    const std::string_view path = argv0 == nullptr ? "" : argv0;
    return path.substr(path.rfind('/') + 1) == name;
}

int writeAnalysis() {
    const vorn::SourceText source = vorn::readSource("-");
    if (source.error != 0) return 2;
    // Bytes that are no UTF-8 become U+FFFD: JSON text must be Unicode.
    std::cout << analysisJson(source.text()).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    std::cout.flush();
    return std::cout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && calledAs(argv[0], "vorn-analysis")) return writeAnalysis();
    return vorn::runMain(argc, argv);
}
