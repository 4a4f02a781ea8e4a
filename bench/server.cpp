// The analysis and the language server on a 10 MB document: how fast the analysis reads it,
// and how long a didChange of it, whole or one character, takes to become its
// publishDiagnostics.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <random>
#include <string>

#include "analysis/analysis.h"
#include "analysis/resume.h"
#include "server/language_server.h"

namespace {

// 10 MB of statements built from `words`, picked at random.
template <std::size_t Count>
std::string documentOf(const char* const (&words)[Count]) {
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, Count - 1);
    std::string built;
    while (built.size() < 10'000'000) {
        built += words[pick(random)];
        built += ' ';
    }
    return built;
}

// A program as people write them: mostly words of no effect, now and then a print, an exit
// that fails, or a trap.
const std::string& typical() {
    static const std::string text = documentOf({"fun", "main", "(", ")", "{", "}", "x", "42", "-7", "3.25",
                                                "\"a b, c; d\"", "true", "+", "value_1", ",", "int", "return",
                                                "counter", "2.5e-3", ";\n", ";\n", ";\n", "print 5;", "print 5abc;"});
    return text;
}

// A stress case: a trap or an effect in almost every statement.
const std::string& dense() {
    static const std::string text = documentOf({"fun", "main", "(", ")", "{", "}", "x", "42", "-7", "3.25", "0x1f",
                                                "inf", "\"a b, c; d\"", "true", "+", "value_1", ",", "print 5;",
                                                "print 5abc;", "exit 2.5;", "print\t6;", ";\n", ";\r\n"});
    return text;
}

const std::string& document(const benchmark::State& state) { return state.range(0) == 0 ? typical() : dense(); }

// Argument 0: the typical document; 1: the dense one.
void analyse(benchmark::State& state) {
    const std::string& text = document(state);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::analyse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(analyse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The analysis made again after a blank is typed in the middle of the document, or taken out
// again: from the last resume point before it to where it stands as before.
void reanalyseOneCharacter(benchmark::State& state) {
    const std::string& text = document(state);
    const std::size_t middle = text.size() / 2;
    const std::string typed = text.substr(0, middle) + " " + text.substr(middle);
    vorn::Analysis analysis;
    analysis.resumeSpacing = 4096;  // as the server keeps them
    vorn::analyse(text, analysis);
    bool insert = true;
    for (auto _ : state) {
        if (insert) {
            vorn::reanalyse(typed, {middle, 0, 1}, analysis);
        } else {
            vorn::reanalyse(text, {middle, 1, 0}, analysis);
        }
        insert = !insert;
    }
}
BENCHMARK(reanalyseOneCharacter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A server with the document open, as an editor leaves it.
void openDocument(vorn::LanguageServer& server, const std::string& text) {
    server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    const nlohmann::json open = {
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", "file:///nonexistent/big.vorn"}, {"languageId", "vorn"}, {"version", 1}, {"text", text}}}}}};
    server.handle(open.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void answer(vorn::LanguageServer& server, const std::string& body) {
    for (const vorn::Outgoing& message : server.handle(body)) benchmark::DoNotOptimize(message.text());
}

// The message as an editor sends it, parsed, analysed and answered with the diagnostics: the
// whole text, or one character typed into the middle of it.
void didChangeToPublish(benchmark::State& state) {
    vorn::LanguageServer server;
    openDocument(server, document(state));
    const nlohmann::json change = {
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didChange"},
        {"params",
         {{"textDocument", {{"uri", "file:///nonexistent/big.vorn"}, {"version", 2}}},
          {"contentChanges", {{{"text", document(state)}}}}}}};
    const std::string body = change.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (auto _ : state) answer(server, body);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document(state).size()));
}
BENCHMARK(didChangeToPublish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void oneCharacterToPublish(benchmark::State& state) {
    vorn::LanguageServer server;
    const std::string& text = document(state);
    openDocument(server, text);
    // The document's middle line: a line of the document, so that the blank taken out is the
    // one typed.
    const auto middleLine = static_cast<int>(std::count(text.begin(), text.end(), '\n') / 2);
    int version = 2;
    for (auto _ : state) {
        // A blank typed at the start of the document's middle line, and taken out again.
        const bool insert = version % 2 == 0;
        const nlohmann::json change = {
            {"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", "file:///nonexistent/big.vorn"}, {"version", version++}}},
              {"contentChanges",
               {{{"range", {{"start", {{"line", middleLine}, {"character", 0}}}, {"end", {{"line", middleLine}, {"character", insert ? 0 : 1}}}}},
                 {"text", insert ? " " : ""}}}}}}};
        answer(server, change.dump());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(oneCharacterToPublish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
