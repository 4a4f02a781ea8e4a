// Fuzzes a whole run: arbitrary bytes as a program file, read by the driver and run by the
// interpreter, with output kept in memory and `exit` turned into an exception; the same bytes
// streamed in pieces, and through the plain splitter, must run alike.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/console.h"
#include "driver/main.h"
#include "driver/run.h"
#include "interpreter.h"
#include "parser/parser.h"
#include "parser/splitter_plain.h"

namespace {

struct Ended {
    int status;
};

std::string output;

bool keepOutput(std::string_view bytes) {
    output.append(bytes);
    return true;
}

void throwEnded(int status) { throw Ended{status}; }

struct Result {
    std::string output;
    int status = 0;
};

template <class Run>
Result capture(Run&& run) {
    output.clear();
    Result result;
    try {
        run();
        vorn::consoleFlush();
    } catch (const Ended& ended) {
        result.status = ended.status;
    }
    result.output = output;
    return result;
}

// The program file, in a folder of this process's own under TMPDIR (or /tmp), so that runs at
// once share no name; the folder goes when the fuzzer exits.
const std::string& programPath() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorn-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            std::perror("fuzz_whole_run: mkdtemp");
            std::abort();
        }
        return folder + "/program.vorn";
    }();
    static const struct Removal {
        ~Removal() {
            ::unlink(path.c_str());
            ::rmdir(path.substr(0, path.rfind('/')).c_str());
        }
    } removal;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::setConsoleHooks({keepOutput, throwEnded});
    const std::string raw(reinterpret_cast<const char*>(data), size);
    FILE* file = std::fopen(programPath().c_str(), "wb");
    if (file == nullptr) {
        std::perror("fuzz_whole_run: the program file");
        std::abort();
    }
    std::fwrite(raw.data(), 1, raw.size(), file);
    std::fclose(file);

    // The first byte picks whether the run traces itself.
    std::string name = "vorn";
    std::string debug = "--debug";
    std::string path = programPath();
    const bool traced = size > 0 && (data[0] & 1) != 0;
    char* argv[] = {name.data(), traced ? debug.data() : path.data(), path.data()};
    vorn::debugMode = false;
    const Result driven = capture([&] { vorn::runMain(traced ? 3 : 2, argv); });
    vorn::debugMode = false;

    // The staged path, the plain splitter's statement list first and the token list after,
    // over the file's joined lines, must do the same.
    if (!traced) {
        std::string text = raw;
        vorn::joinLines(text);
        const Result staged = capture([&] {
            vorn::Parser parser;
            parser.lines = vorn::splitPlainly(text);
            parser.processLines();
            vorn::Interpreter interpreter;
            interpreter.convertToTokens(parser.getTokens());
        });
        if (staged.output != driven.output || staged.status != driven.status) std::abort();

        // And the streamed run, its reads cut into pieces of a size the second byte picks, so
        // that the pieces' edges fall on every kind of byte.
        const std::size_t piece = 1 + (size > 1 ? data[1] : 0);
        std::size_t at = 0;
        const Result streamed = capture([&] {
            const vorn::StreamedRun run = vorn::runStreamedProgram([&](char* buffer, std::size_t room) -> long {
                const std::size_t take = std::min({piece, room, raw.size() - at});
                std::copy_n(raw.data() + at, take, buffer);
                at += take;
                return static_cast<long>(take);
            });
            if (run.exitStatus) vorn::endProcess(*run.exitStatus);
        });
        if (streamed.output != driven.output || streamed.status != driven.status) std::abort();
    }
    vorn::logList.clear();
    return 0;
}
