// vorn-check: reports what the analysis finds in program files, in the compiler format or as
// JSON. Only reads its arguments and files, and prints.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "platform/source_file.h"

namespace {

constexpr std::string_view usage = "usage: vorn-check [--hints] [--format=json] FILE...\n";

struct Options {
    bool hints = false;
    bool json = false;
    std::vector<std::string> files;
};

// Nullopt when the usage is wrong.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && arg == "--hints") {
            options.hints = true;
        } else if (!onlyFiles && arg == "--format=json") {
            options.json = true;
        } else if (!onlyFiles && arg == "--format=text") {
            options.json = false;
        } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
            return std::nullopt;
        } else {
            options.files.emplace_back(arg);
        }
    }
    if (options.files.empty()) return std::nullopt;
    return options;
}

std::string_view severityWord(vorn::Severity severity) {
    return severity == vorn::Severity::hint ? "note" : vorn::severityName(severity);
}

// Standard output that remembers why its first write failed, so that the checker can say so:
// a report that did not reach its reader is no report.
class Output {
public:
    void put(std::string_view text) {
        if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno;
    }
    // Flushes; the errno of the first failure, or 0.
    int finish() {
        if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno;
        return error_;
    }

private:
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    int status = 0;
    Output out;
    nlohmann::json all = nlohmann::json::array();
    for (const std::string& file : options->files) {
        const vorn::SourceText source = vorn::readSource(file);
        const std::string shown = file == "-" ? "<stdin>" : file;
        if (source.error != 0) {
            std::cerr << "vorn-check: cannot read " << shown << ": " << std::strerror(source.error) << "\n";
            status = 2;
            continue;
        }
        const std::string_view text = source.text();
        const vorn::Analysis analysis = vorn::analyse(text);
        const vorn::LineIndex lines(text, vorn::LineEnds::lineFeed);
        for (const vorn::Diagnostic& diagnostic : analysis.diagnostics) {
            if (diagnostic.severity != vorn::Severity::hint && status == 0) status = 1;
            if (diagnostic.severity == vorn::Severity::hint && !options->hints) continue;
            const vorn::LinePosition start = lines.position(diagnostic.range.begin, vorn::ColumnUnit::byte);
            const vorn::LinePosition end = lines.position(diagnostic.range.end, vorn::ColumnUnit::byte);
            if (options->json) {
                all.push_back({{"file", shown},
                               {"line", start.line + 1},
                               {"column", start.column + 1},
                               {"endLine", end.line + 1},
                               {"endColumn", end.column + 1},
                               {"severity", severityWord(diagnostic.severity)},
                               {"code", diagnostic.code},
                               {"message", diagnostic.message}});
            } else {
                out.put(shown + ':' + std::to_string(start.line + 1) + ':' + std::to_string(start.column + 1) + ": " +
                        std::string(severityWord(diagnostic.severity)) + ": " + diagnostic.message + " [" +
                        std::string(diagnostic.code) + "]\n");
            }
        }
    }
    if (options->json) {
        // Bytes that are no UTF-8 become U+FFFD: JSON text must be Unicode.
        out.put(all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    if (const int error = out.finish(); error != 0) {
        std::cerr << "vorn-check: write error: " << std::strerror(error) << "\n";
        return 2;
    }
    return status;
}
