// Throughput of the front end and the interpreter on a mixed program, in bytes of source a second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "driver/run.h"
#include "interpreter.h"
#include "parser/parser.h"

namespace {

// About a megabyte of statements of every kind that print nothing.
std::string mixedProgram() {
    // Neither print nor exit is in this list: print would mix output into the results, and an exit
    // that runs could end the process mid-benchmark.
    const char* const words[] = {"fun", "main", "(", ")", "{", "}", "return", "int", "x",
                                 "42", "-7", "3.25", "1e5", "0x1f", "inf", "\"a b, c; d\"",
                                 "true", "+", "value_1", ",", ";"};
    // The seed is fixed, so runs built with the same standard library measure the same text; the
    // distribution's mapping may differ between libraries.
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::string text;
    while (text.size() < (1 << 20)) {
        text += words[pick(random)];
        text += ' ';
    }
    // Ends the last statement, which the random picks may have left open.
    return text + ";";
}

const std::string& program() {
    // Built on the first call, then shared by reference with every benchmark.
    static const std::string text = mixedProgram();
    return text;
}

void parseLines(benchmark::State& state) {
    for (auto _ : state) {
        vorn::Parser parser;
        parser.parseLines(program(), vorn::Logger{});
        benchmark::DoNotOptimize(parser.lines.data());
        // parseLines logs a dump of its statements here, which would otherwise grow with each
        // iteration.
        vorn::logList.clear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program().size()));
}
BENCHMARK(parseLines);

void processLines(benchmark::State& state) {
    vorn::Parser parser;
    parser.parseLines(program(), vorn::Logger{});
    for (auto _ : state) {
        // The lines split before the loop are reused; only the token list starts empty on each
        // pass.
        parser.tokens.clear();
        parser.processLines();
        benchmark::DoNotOptimize(parser.tokens.data());
    }
    // Counts source bytes, though this stage reads split lines, so its rate compares directly with
    // the other stages'.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program().size()));
}
BENCHMARK(processLines);

void convertToTokens(benchmark::State& state) {
    vorn::Parser parser;
    parser.parseLines(program(), vorn::Logger{});
    parser.processLines();
    // Splitting and classifying end here, outside the timed loop.
    const std::vector<vorn::Token> tokens = parser.getTokens();
    for (auto _ : state) {
        vorn::Interpreter interpreter;
        interpreter.convertToTokens(tokens);
        vorn::logList.clear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program().size()));
}
BENCHMARK(convertToTokens);

// The driver's path: one pass that splits, classifies and runs.
void runProgram(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorn::runProgram(program(), vorn::Logger{}));
        vorn::logList.clear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program().size()));
}
BENCHMARK(runProgram);

}  // namespace

BENCHMARK_MAIN();
