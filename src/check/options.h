// The checker's command line: what a run checks and how it reports, or what it shows instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/analysis.h"

namespace vorn::check {

enum class Format { text, gcc, json, sarif, github, gitlab, checkstyle, junit };

enum class Colour { automatic, always, never };

// What the check does with each file: reports its findings, counts them by code, fixes it in
// place and reports what is left, or prints its fixes as a diff.
enum class Task { report, statistics, fix, diff };

// What a check of files is asked to do.
struct Options {
    std::optional<bool> hints;  // unset: as a .vorn-check file says, else none
    std::optional<vorn::Severity> floor;  // the least severity reported; unset: as hints say
    bool noConfig = false;
    bool quiet = false;
    bool exitZero = false;
    std::optional<std::size_t> maxWarnings;  // unset: any warning gives status 1
    Format format = Format::text;
    Colour colour = Colour::automatic;
    std::vector<vorn::Code> disabled;
    std::optional<std::vector<vorn::Code>> selected;  // unset: every code
    std::vector<vorn::Code> extended;                 // selected besides
    std::optional<std::string> stdinName;            // what - stands for
    std::optional<std::string> outputFile;
    Task task = Task::report;
    bool watch = false;  // the task again at each change of a file, until Ctrl-C
    std::vector<std::string> files;
};

// Why the command line is wrong.
struct Refused {
    std::string problem;
};

// What the command line asks to be shown in place of a check: the help, the version, the list
// of codes or a code's explanation.
struct Shown {
    std::string text;
};

// The command line read: a check to run, a text to show, or why it is wrong.
std::variant<Options, Shown, Refused> parseOptions(int argc, char** argv);

// The code of that name among those the checker reports.
std::optional<vorn::Code> checkedCode(std::string_view name);

// The lines of usage, said after a wrong command line.
std::string_view usageText();

}  // namespace vorn::check
