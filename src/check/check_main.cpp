// vorn-check: reports what the analysis finds in program files, as compilers do, as JSON or as
// SARIF, and applies its fixes. Only reads its arguments and files, and prints.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <variant>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "check/config.h"
#include "check/report.h"
#include "check/rewrite.h"
#include "check/unified_diff.h"
#include "check/watch.h"
#include "platform/source_file.h"
#include "version.h"

namespace {


constexpr std::string_view usage =
    "usage: vorn-check [--hints] [--format=FORMAT] [--color=auto|always|never]\n"
    "                  [--select=CODES] [--ignore=CODES] [--no-config] [--fix | --diff]\n"
    "                  [--statistics] [--watch] [-o FILE] FILE...\n";

constexpr std::string_view help =
    "Reports where vorn programs will err, or quietly do other than they seem to, without\n"
    "running them; - reads standard input, and a folder stands for the .vorn files under it.\n"
    "\n"
    "  --hints          also show notes: words of no effect, code that never runs\n"
    "  --no-hints       show no notes, whatever a .vorn-check file says\n"
    "  --severity=LEVEL report only findings of this severity or a graver one: error,\n"
    "                   warning (errors and warnings), or hint (all, notes too); the rest\n"
    "                   count in no status, and --fix and --diff leave their codes\n"
    "  --format=FORMAT  text (the source line and a caret under each finding; the default),\n"
    "                   gcc (one line a finding), json, sarif (SARIF 2.1.0), github (GitHub\n"
    "                   Actions' annotations), gitlab (GitLab's code quality report),\n"
    "                   checkstyle (Checkstyle's XML), or junit (JUnit's XML test report)\n"
    "  --statistics     print how many findings of each code, most first, not the findings\n"
    "  --watch          check again each time a file checked changes, until Ctrl-C (status 0)\n"
    "  -o FILE, --output-file=FILE\n"
    "                   write the report to FILE, not to standard output\n"
    "  --stdin-filename=NAME\n"
    "                   the name of what - reads: in the report, and for the .vorn-check file\n"
    "                   of NAME's folder\n"
    "  --color=WHEN     colour text on a terminal (auto, the default; NO_COLOR turns it off),\n"
    "                   always, or never\n"
    "  --select=CODES   report only these codes (a comma between them), notes among them\n"
    "                   without --hints\n"
    "  --extend-select=CODES\n"
    "                   report these codes too, besides those of --select\n"
    "  --ignore=CODES, --disable=CODES\n"
    "                   report none of these codes, whatever selects them\n"
    "  --no-config      read no .vorn-check file (disable= and hints= lines, in the program's\n"
    "                   folder or the nearest one above it)\n"
    "  --fix            apply the evident fixes to each file in place, then report what is left\n"
    "  --diff           print the evident fixes as a unified diff (patch -p0 applies it); change\n"
    "                   nothing\n"
    "  -q, --quiet      print the findings alone: no closing line, no line a fixed file\n"
    "  --exit-zero      status 0 whatever is found (2 still for the failures below)\n"
    "  --max-warnings=N status 1 for warnings only when there are more than N of them, as\n"
    "                   the closing line counts them (errors give 1 still)\n"
    "  --list-codes     list the codes, each with its severity and what it means, and stop\n"
    "  --explain=CODE   explain a code at length, with a program that shows it, and stop\n"
    "  -h, --help       show this and stop\n"
    "  --version        show the version and stop\n"
    "\n"
    "Status: 0 when no error or warning was found, 1 when one was, 2 when a file could not be\n"
    "read or written, a folder held no .vorn file, the usage was wrong, the report could not\n"
    "be written, or memory ran out.\n";

enum class Format { text, gcc, json, sarif, github, gitlab, checkstyle, junit };

enum class Colour { automatic, always, never };

// The words of a part of the analysis a report goes through: a fix's check holds two more
// analyses in parts while a part is reported.
constexpr std::size_t reportPart = 1 << 14;

// The codes the checker reports, a line each: name, severity and what it means, in columns.
std::string codeList() {
    std::string list;
    for (const vorn::CodeInfo& info : vorn::diagnosticCodes()) {
        std::string line(info.name);
        line.resize(22, ' ');
        line += vorn::check::severityWord(info.severity);
        line.resize(31, ' ');
        list += line + std::string(info.description) + "\n";
    }
    return list;
}

// What --explain prints: the code's explanation, and which findings are told with which.
std::string explanationOf(const vorn::CodeInfo& info) {
    std::string text = std::string(info.name) + " (" + std::string(vorn::check::severityWord(info.severity)) + "): " +
                       std::string(info.description) + "\n\n" + std::string(info.explanation);
    std::string consequences;
    std::string causes;
    for (const vorn::CauseAndConsequence& pair : vorn::causesAndConsequences()) {
        if (pair.cause == info.code) consequences += (consequences.empty() ? "" : ", ") + std::string(vorn::nameOf(pair.consequence));
        if (pair.consequence == info.code) causes += (causes.empty() ? "" : ", ") + std::string(vorn::nameOf(pair.cause));
    }
    if (!consequences.empty()) text += "\nTold inside it, where they are found on the same word: " + consequences + ".\n";
    if (!causes.empty()) text += "\nTold inside the finding of its cause, where that is found on the same word: " + causes + ".\n";
    return text;
}

// The codes' names, with a comma between them.
std::string codeNames() {
    std::string names;
    for (const vorn::CodeInfo& info : vorn::diagnosticCodes()) names.append(names.empty() ? "" : ", ").append(info.name);
    return names;
}

// The values an option takes, by name.
template <class Choice>
using Named = std::pair<std::string_view, Choice>;

constexpr std::array<Named<Format>, 8> formats = {{{"text", Format::text},
                                                   {"gcc", Format::gcc},
                                                   {"json", Format::json},
                                                   {"sarif", Format::sarif},
                                                   {"github", Format::github},
                                                   {"gitlab", Format::gitlab},
                                                   {"checkstyle", Format::checkstyle},
                                                   {"junit", Format::junit}}};
constexpr std::array<Named<Colour>, 3> colours = {{{"auto", Colour::automatic}, {"always", Colour::always}, {"never", Colour::never}}};
constexpr std::array<Named<vorn::Severity>, 3> severities = {
    {{"error", vorn::Severity::error}, {"warning", vorn::Severity::warning}, {"hint", vorn::Severity::hint}}};

template <class Choice, std::size_t Count>
std::optional<Choice> choiceOf(std::string_view name, const std::array<Named<Choice>, Count>& choices) {
    for (const auto& [known, choice] : choices) {
        if (known == name) return choice;
    }
    return std::nullopt;
}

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
    bool statistics = false;
    bool watch = false;
    bool fix = false;
    bool diff = false;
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

// The code of that name among those the checker reports.
std::optional<vorn::Code> checkedCode(std::string_view name) {
    const std::span<const vorn::CodeInfo> codes = vorn::diagnosticCodes();
    const auto found = std::find_if(codes.begin(), codes.end(), [&](const vorn::CodeInfo& info) { return info.name == name; });
    return found == codes.end() ? std::nullopt : std::optional<vorn::Code>(found->code);
}

// Takes the value of an option given as --name=VALUE or as --name VALUE.
std::optional<std::string> valueOf(std::string_view arg, std::string_view name, int& i, int argc, char** argv) {
    if (arg == name) {
        if (i + 1 >= argc) return std::nullopt;
        return std::string(argv[++i]);
    }
    return std::string(arg.substr(name.size() + 1));
}

bool isOption(std::string_view arg, std::string_view name) {
    return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// A count written in decimal digits alone; one too large to hold stands for the largest.
std::optional<std::size_t> countOf(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::size_t count = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), count);
    return read.ec == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : count;
}

// Adds the codes of a comma-separated list to `codes`; the problem with a name that is none.
std::optional<Refused> addCodes(std::string_view list, std::vector<vorn::Code>& codes) {
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view name = list.substr(at, comma - at);
        const std::optional<vorn::Code> code = checkedCode(name);
        if (!code) return Refused{"unknown code '" + std::string(name) + "'; the codes are " + codeNames()};
        codes.push_back(*code);
        at = comma + 1;
    }
    return std::nullopt;
}

std::variant<Options, Shown, Refused> parseOptions(int argc, char** argv) {
    Options options;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (onlyFiles || arg == "-" || !arg.starts_with("-")) {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            return Shown{std::string(usage) + "\n" + std::string(help)};
        } else if (arg == "--version") {
            return Shown{"vorn-check " VORN_VERSION "\n"};
        } else if (arg == "--list-codes") {
            return Shown{codeList()};
        } else if (isOption(arg, "--explain")) {
            const std::optional<std::string> value = valueOf(arg, "--explain", i, argc, argv);
            if (!value) return Refused{"--explain needs a code"};
            const std::optional<vorn::Code> code = vorn::codeNamed(*value);
            if (!code) return Refused{"unknown code '" + *value + "'; the codes are " + codeNames()};
            return Shown{explanationOf(vorn::infoOf(*code))};
        } else if (arg == "--hints") {
            options.hints = true;
        } else if (arg == "--no-hints") {
            options.hints = false;
        } else if (isOption(arg, "--severity")) {
            const std::optional<std::string> value = valueOf(arg, "--severity", i, argc, argv);
            if (!value) return Refused{"--severity needs a value"};
            const std::optional<vorn::Severity> floor = choiceOf(*value, severities);
            if (!floor) return Refused{"unknown severity '" + *value + "'; the severities are error, warning, hint"};
            options.floor = *floor;
            if (*floor == vorn::Severity::hint) options.hints = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--exit-zero") {
            options.exitZero = true;
        } else if (isOption(arg, "--max-warnings")) {
            const std::optional<std::string> value = valueOf(arg, "--max-warnings", i, argc, argv);
            if (!value) return Refused{"--max-warnings needs a number"};
            options.maxWarnings = countOf(*value);
            if (!options.maxWarnings) return Refused{"--max-warnings takes a number of 0 or more, not '" + *value + "'"};
        } else if (arg == "--no-config") {
            options.noConfig = true;
        } else if (arg == "--fix") {
            options.fix = true;
        } else if (arg == "--diff") {
            options.diff = true;
        } else if (isOption(arg, "--format")) {
            const std::optional<std::string> value = valueOf(arg, "--format", i, argc, argv);
            if (!value) return Refused{"--format needs a value"};
            const std::optional<Format> format = choiceOf(*value, formats);
            if (!format) return Refused{"unknown format '" + *value + "'"};
            options.format = *format;
        } else if (isOption(arg, "--color")) {
            const std::optional<std::string> value = valueOf(arg, "--color", i, argc, argv);
            if (!value) return Refused{"--color needs a value"};
            const std::optional<Colour> colour = choiceOf(*value, colours);
            if (!colour) return Refused{"unknown colour choice '" + *value + "'"};
            options.colour = *colour;
        } else if (isOption(arg, "--disable") || isOption(arg, "--ignore")) {
            const std::string_view name = isOption(arg, "--disable") ? "--disable" : "--ignore";
            const std::optional<std::string> value = valueOf(arg, name, i, argc, argv);
            if (!value) return Refused{std::string(name) + " needs a value"};
            if (std::optional<Refused> refused = addCodes(*value, options.disabled)) return *refused;
        } else if (isOption(arg, "--select")) {
            const std::optional<std::string> value = valueOf(arg, "--select", i, argc, argv);
            if (!value) return Refused{"--select needs a value"};
            options.selected.emplace();  // the last --select is the one that holds, as linters take it
            if (std::optional<Refused> refused = addCodes(*value, *options.selected)) return *refused;
        } else if (isOption(arg, "--extend-select")) {
            const std::optional<std::string> value = valueOf(arg, "--extend-select", i, argc, argv);
            if (!value) return Refused{"--extend-select needs a value"};
            if (std::optional<Refused> refused = addCodes(*value, options.extended)) return *refused;
        } else if (isOption(arg, "--stdin-filename")) {
            const std::optional<std::string> value = valueOf(arg, "--stdin-filename", i, argc, argv);
            if (!value || value->empty()) return Refused{"--stdin-filename needs a name"};
            options.stdinName = *value;
        } else if (arg == "-o" || isOption(arg, "--output-file")) {
            const std::optional<std::string> value = arg == "-o" ? valueOf(arg, "-o", i, argc, argv) : valueOf(arg, "--output-file", i, argc, argv);
            if (!value || value->empty()) return Refused{std::string(arg == "-o" ? "-o" : "--output-file") + " needs a file"};
            options.outputFile = *value;
        } else if (arg == "--statistics") {
            options.statistics = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else {
            return Refused{"unknown option '" + std::string(arg) + "'"};
        }
    }
    if (options.fix && options.diff) return Refused{"--fix and --diff do not go together"};
    if (options.statistics && (options.fix || options.diff)) return Refused{"--statistics goes with neither --fix nor --diff"};
    if (options.watch && (options.fix || options.diff)) return Refused{"--watch goes with neither --fix nor --diff"};
    if (options.watch && std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
        return Refused{"--watch cannot watch standard input"};
    }
    if (options.statistics && options.format != Format::text && options.format != Format::gcc) {
        return Refused{"--statistics counts in the text and gcc formats only"};
    }
    if (options.files.empty()) return Refused{"no file to check"};
    return options;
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

bool colourOn(Colour colour) {
    if (colour != Colour::automatic) return colour == Colour::always;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) != 0 && (noColour == nullptr || *noColour == '\0') &&
           (term == nullptr || std::string_view(term) != "dumb");
}

class Checker {
public:
    explicit Checker(Options options) : options_(std::move(options)) {}

    int run() {
        // JSON and SARIF are one document; its findings are written as they are made.
        // Bytes that are no UTF-8 become U+FFFD: JSON text must be Unicode. On a terminal, all
        // but ASCII is escaped, so that no C1 control in a name can drive it.
        const bool ascii = ::isatty(STDOUT_FILENO) != 0;
        if (!options_.diff && (options_.format == Format::json || options_.format == Format::gitlab)) {
            document_.emplace(nlohmann::json::array(), "[]", ascii);
        } else if (!options_.diff && options_.format == Format::sarif) {
            document_.emplace(vorn::check::sarifLogWithoutResults(), "\"results\": []", ascii);
        }
        if (document_) out_.put(document_->opening());
        const bool checkstyle = !options_.diff && !options_.statistics && options_.format == Format::checkstyle;
        if (checkstyle) out_.put(vorn::check::CheckstyleFormat::documentOpening());
        const bool junit = !options_.diff && !options_.statistics && options_.format == Format::junit;
        if (junit) out_.put(vorn::check::JunitFormat::documentOpening());
        for (const std::string& path : options_.files) {
            std::error_code error;  // a path that cannot be followed is said when it is read
            if (path != "-" && std::filesystem::is_directory(path, error)) {
                checkFolder(path);
            } else {
                check(path);
            }
        }
        if (document_) {
            out_.put(document_->closing());
        } else if (checkstyle) {
            out_.put(vorn::check::CheckstyleFormat::documentClosing());
        } else if (junit) {
            out_.put(vorn::check::JunitFormat::documentClosing());
        } else if (options_.statistics) {
            out_.put(statisticsTable());
        } else if (options_.format == Format::text && !options_.diff && !options_.quiet) {
            out_.put(summary_.closingLine(!options_.fix));
        }
        if (const int error = out_.finish(); error != 0) {
            std::cerr << "vorn-check: write error: " << std::strerror(error) << "\n";
            return 2;
        }
        return failed_ ? 2 : findingsStatus();
    }

private:
    // A place that a folder's walk found: a .vorn file to check, or one it could not read.
    struct FoundEntry {
        std::string path;
        std::error_code error;  // why it could not be read, or none
    };

    // The .vorn files under a folder, in the order of their paths, each place that cannot be
    // read said in that order and the walk going on past it.
    void checkFolder(const std::string& folder) {
        std::vector<FoundEntry> found;
        collectPrograms(folder, found);
        if (found.empty()) {
            // Most often a path mistyped: a check of nothing passes no program.
            fail("vorn-check: no .vorn files found in " + vorn::shownText(folder));
            return;
        }
        std::sort(found.begin(), found.end(), [](const FoundEntry& a, const FoundEntry& b) { return a.path < b.path; });
        for (const FoundEntry& entry : found) {
            if (entry.error) {
                fail("vorn-check: cannot read " + vorn::shownText(entry.path) + ": " + entry.error.message());
            } else {
                check(entry.path);
            }
        }
    }

    // Adds the .vorn files under `folder`, and the places that cannot be read, to `found`;
    // hidden folders are passed over, and links to folders not followed.
    static void collectPrograms(const std::filesystem::path& folder, std::vector<FoundEntry>& found) {
        namespace fs = std::filesystem;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator(); entry.increment(error)) {
            collectEntry(*entry, found);
        }
        if (error) found.push_back({folder.string(), error});
    }

    static void collectEntry(const std::filesystem::directory_entry& entry, std::vector<FoundEntry>& found) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::file_type own = entry.symlink_status(error).type();
        if (error) {
            found.push_back({entry.path().string(), error});
        } else if (own == fs::file_type::directory) {
            if (!entry.path().filename().string().starts_with('.')) collectPrograms(entry.path(), found);
        } else if (entry.path().extension() == ".vorn") {
            // Through a link: one that leads nowhere is passed over; one that
            // cannot be followed (a loop, a folder not to be searched) is said.
            const fs::file_type type = entry.status(error).type();
            if (type == fs::file_type::regular) {
                found.push_back({entry.path().string(), {}});
            } else if (error && type != fs::file_type::not_found) {
                found.push_back({entry.path().string(), error});
            }
        }
    }

    // The settings for the program at `path`: the command line's, with those of the nearest
    // .vorn-check; false when that file cannot be used (said once).
    bool takeSettings(const std::string& path) {
        disabled_ = options_.disabled;
        hints_ = options_.hints.value_or(false);
        if (options_.noConfig) return true;
        std::error_code error;
        // The program's path: standard input's is the name it is given, or none, when its
        // settings are those of the working folder.
        const std::filesystem::path program = path != "-"          ? std::filesystem::absolute(path, error)
                                              : options_.stdinName ? std::filesystem::absolute(*options_.stdinName, error)
                                                                   : std::filesystem::path();
        const std::filesystem::path folder = program.empty() ? std::filesystem::current_path(error) : program.parent_path();
        if (error) return true;
        const std::optional<vorn::check::SettingsFinder::Found> found = finder_.settingsFor(folder);
        if (!found) return true;
        if (!found->problem.empty()) {
            if (badSettings_.insert(found->file).second) {
                // The problem quotes the file's own words, which may hold control bytes.
                // A problem of a line opens with its number ("3: ..."), one of the whole file not.
                const bool ofALine = !found->problem.empty() && found->problem.front() >= '0' && found->problem.front() <= '9';
                fail("vorn-check: " + vorn::shownText(found->file.string()) + (ofALine ? ":" : ": ") + vorn::shownText(found->problem));
            }
            failed_ = true;
            return false;
        }
        // A code the command line selects stands over the file's disable= of it. Patterns are
        // of the program's path from the file's folder.
        const std::vector<vorn::Code> disabled =
            found->settings.disabledAt(program.empty() ? program
                                                       : program.lexically_normal().lexically_relative(found->file.parent_path().lexically_normal()));
        std::copy_if(disabled.begin(), disabled.end(), std::back_inserter(disabled_), [this](vorn::Code code) { return !named(code); });
        // The command line's word on notes stands over the file's.
        hints_ = options_.hints.value_or(found->settings.hints.value_or(false));
        return true;
    }

    void check(const std::string& path) {
        const std::string shown = path == "-" ? options_.stdinName.value_or("<stdin>") : path;
        const std::string named = vorn::shownText(shown);  // as a terminal may show it
        if (!takeSettings(path)) return;
        tellLeftBackups(path, named);
        if (options_.fix) {
            fixFile(path, shown, named);
            return;
        }
        const vorn::SourceText source = vorn::readSource(path);
        if (source.error != 0) {
            fail("vorn-check: cannot read " + named + ": " + std::strerror(source.error));
            return;
        }
        const std::string_view text = source.text();
        if (options_.diff) {
            vorn::check::writeUnifiedDiff(shown, text, fixedText(text), diffShown(), [this](std::string_view piece) { out_.put(piece); });
            vorn::analyseInParts(text, [this](const vorn::Analysis& part) {
                for (std::size_t i = 0; i < part.findings.size(); ++i) {
                    if (counts(part.findings[i])) noteFound(part.findings[i], showsAlone(part, i));
                }
            });
            return;
        }
        // What --fix would make, counted by making it: the closing line offers no more or less.
        // The report's own pass tells whether there may be any.
        const bool mayBeFixed = report(shown, text);
        if (options_.format == Format::text && mayBeFixed) summary_.addFixable(fixedTextAndCount(text).fixes);
    }

    // The backups that fixes cut short left beside the file, a line each, as an editor tells of
    // its swap files. They change no status: what the file's check finds is what it tells, and
    // a backup is the user's to recover or remove.
    void tellLeftBackups(const std::string& path, const std::string& named) {
        const auto fix = [this](std::string_view text) { return fixedText(text); };
        for (const vorn::check::LeftBackup& backup : leftBackups_.beside(path, fix)) {
            std::cerr << "vorn-check: " << named << ": a backup from an interrupted fix is there, "
                      << vorn::shownText(vorn::check::describe(backup)) << "\n";
        }
    }

    // --fix: the file is opened for it (or refused) before it is read, fixed in place, and
    // what is left reported.
    void fixFile(const std::string& path, const std::string& shown, const std::string& named) {
        if (path == "-") {
            fail("vorn-check: --fix rewrites files, not standard input");
            return;
        }
        std::variant<vorn::check::FixableFile, std::string> opened = vorn::check::FixableFile::open(path);
        if (const std::string* refused = std::get_if<std::string>(&opened)) {
            fail("vorn-check: cannot fix " + named + ": " + *refused);
            return;
        }
        std::optional<FixedFile> fixed = fixInPlace(std::get<vorn::check::FixableFile>(opened), shown, named);
        opened = std::string();  // the old text goes before the new one is reported
        if (!fixed) return;
        const std::size_t left = shownCount(fixed->text);
        if (options_.format == Format::text && !options_.quiet) {
            out_.put(named + ": " + std::to_string(fixed->fixes) + " fixed, " + std::to_string(left) + " left\n");
        }
        report(shown, fixed->text);
    }

    struct FixedFile {
        std::string text;
        std::size_t fixes;  // made, each the fix of one finding
    };

    // The file fixed and written in its place; nothing where it needed no fix (then it is
    // reported here) or could not be written.
    std::optional<FixedFile> fixInPlace(vorn::check::FixableFile& file, const std::string& shown, const std::string& named) {
        vorn::FixedText made = fixedTextAndCount(file.text());
        std::string& fixed = made.text;
        if (fixed == file.text()) {
            std::string().swap(fixed);  // the report holds the text once
            report(shown, file.text());
            return std::nullopt;
        }
        if (const std::string why = file.write(fixed); !why.empty()) {
            fail("vorn-check: cannot fix " + named + ": " + why);
            return std::nullopt;
        }
        return FixedFile{std::move(fixed), made.fixes};
    }

    // Reports a file's findings in the format asked for, each written as it is made: every
    // error and warning of the codes not disabled, and the notes with --hints. Answers whether
    // a finding of the codes not disabled may have a fix that --fix makes.
    bool report(const std::string& shown, std::string_view text) {
        const vorn::check::ReportedFile file{shown, text};
        std::optional<vorn::check::CompilerFormat> compiler;
        std::optional<vorn::check::JsonFormat> json;
        std::optional<vorn::check::SarifFormat> sarif;
        std::optional<vorn::check::GithubFormat> github;
        std::optional<vorn::check::GitlabFormat> gitlab;
        std::optional<vorn::check::CheckstyleFormat> checkstyle;
        std::optional<vorn::check::JunitFormat> junit;
        switch (options_.format) {
            case Format::text:
            case Format::gcc: compiler.emplace(file, options_.format == Format::text, vorn::check::Palette{colourOn(options_.colour)}); break;
            case Format::json: json.emplace(file); break;
            case Format::sarif: sarif.emplace(file); break;
            case Format::github: github.emplace(file); break;
            case Format::gitlab: gitlab.emplace(file); break;
            case Format::checkstyle: checkstyle.emplace(file); break;
            // A testsuite tells its count first: the findings are counted by a pass of their own.
            case Format::junit:
                if (!options_.statistics) {
                    junit.emplace(file, shownCount(text));
                    out_.put(junit->opening());
                }
                break;
        }
        bool any = false;
        bool mayBeFixed = false;
        const auto wanted = [this](vorn::Code code) { return fixed(code); };
        std::string written;  // one JSON entry, its buffer kept from one to the next
        // In parts, so that a large file's analysis is never held whole.
        vorn::analyseInParts(text, [&](const vorn::Analysis& analysis) {
            for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
                const vorn::Finding& finding = analysis.findings[i];
                const bool alone = showsAlone(analysis, i);
                if (counts(finding)) noteFound(finding, alone);
                mayBeFixed = mayBeFixed || vorn::mayHaveEvidentFix(finding, wanted);
                if (!alone) continue;
                any = true;
                if (options_.statistics) {
                    ++perCode_[static_cast<std::size_t>(finding.code)];
                    continue;
                }
                const vorn::Diagnostic diagnostic = diagnosticOf(analysis, finding);
                summary_.add(diagnostic);
                if (compiler) out_.put(compiler->entry(diagnostic));
                if (github) out_.put(github->entry(diagnostic));
                if (checkstyle) out_.put(checkstyle->entry(diagnostic));
                if (junit) out_.put(junit->entry(diagnostic));
                if (json || sarif || gitlab) {
                    written.clear();
                    vorn::JsonWriter writer = document_->element(written);
                    writer.drainPast(1 << 16, [this](std::string& drained) {
                        out_.put(drained);
                        drained.clear();
                    });
                    const auto editsOf = [&](std::size_t index, const std::function<void(const vorn::Edit&)>& each) {
                        analysis.eachEditOf(finding, index, each);
                    };
                    if (json) json->entry(diagnostic, writer, editsOf);
                    if (gitlab) gitlab->entry(diagnostic, writer);
                    if (sarif) {
                        sarif->result(diagnostic, writer, [&](std::size_t index, const std::function<void(const vorn::Edit&)>& each) {
                            analysis.eachEditOf(finding, index, each);
                        });
                    }
                    out_.put(written);
                }
            }
        }, reportPart);
        if (checkstyle) out_.put(checkstyle->end());
        if (junit) out_.put(junit->end());
        if (any) summary_.endFile();
        return mayBeFixed;
    }

    // What --statistics prints: a line a code found, the count right-aligned, the code and its
    // severity, the most found first and codes found as often in the order of their names.
    std::string statisticsTable() const {
        std::vector<std::pair<std::size_t, vorn::Code>> found;
        for (std::size_t code = 0; code < perCode_.size(); ++code) {
            if (perCode_[code] != 0) found.emplace_back(perCode_[code], static_cast<vorn::Code>(code));
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : vorn::nameOf(a.second) < vorn::nameOf(b.second);
        });
        const std::size_t width = found.empty() ? 0 : std::to_string(found.front().first).size();
        std::string table;
        for (const auto& [count, code] : found) {
            const std::string number = std::to_string(count);
            std::string name(vorn::nameOf(code));
            name.resize(std::max<std::size_t>(name.size() + 2, 22), ' ');
            table.append(width - number.size(), ' ').append(number).append("  ").append(name);
            table.append(vorn::check::severityWord(vorn::infoOf(code).severity)).append("\n");
        }
        return table;
    }

    // A finding's diagnostic, with what the format shows: SARIF the fixes, the others the
    // message alone. The edits of a fix of the whole text are written as they are made, not held.
    vorn::Diagnostic diagnosticOf(const vorn::Analysis& analysis, const vorn::Finding& finding) const {
        vorn::Diagnostic diagnostic;
        if (options_.format == Format::sarif) {
            diagnostic = analysis.diagnosticToWrite(finding, false);
        } else if (options_.format == Format::json) {
            // Which fix --fix makes is told: each is checked as --fix checks it.
            diagnostic = analysis.diagnosticToWrite(finding, true);
        } else {
            diagnostic = {finding.code, finding.severity, finding.range, analysis.messageOf(finding), finding.unnecessary, {},
                          analysis.relatedOf(finding)};
        }
        std::erase_if(diagnostic.related, [this](const vorn::RelatedFinding& related) {
            return !shown(related.code, related.severity);
        });
        return diagnostic;
    }

    // The status counts errors and warnings of the codes not disabled and not below the
    // severity asked for, whatever is shown: those told inside another finding too.
    bool counts(const vorn::Finding& finding) const {
        return finding.severity != vorn::Severity::hint && enabled(finding.code) && graveEnough(finding.severity);
    }
    // --max-warnings counts the warnings as the closing line does: one told inside another
    // finding is counted with that one.
    void noteFound(const vorn::Finding& finding, bool alone) {
        anyFound_ = true;
        if (finding.severity == vorn::Severity::error) ++errorsFound_;
        if (finding.severity == vorn::Severity::warning && alone) ++warningsFound_;
    }

    // 1 for an error or a warning, or with --max-warnings for an error or more warnings than
    // it allows; 0 with --exit-zero.
    int findingsStatus() const {
        if (options_.exitZero) return 0;
        if (!options_.maxWarnings) return anyFound_ ? 1 : 0;
        return errorsFound_ != 0 || warningsFound_ > *options_.maxWarnings ? 1 : 0;
    }

    // Severities are ordered from the gravest: error, warning, hint.
    bool graveEnough(vorn::Severity severity) const { return !options_.floor || severity <= *options_.floor; }

    // A diff on a terminal shows its control bytes, as a report does; into a file or a pipe
    // it holds the bytes that patch needs.
    static vorn::check::DiffLines diffShown() {
        return ::isatty(STDOUT_FILENO) != 0 ? vorn::check::DiffLines::visible : vorn::check::DiffLines::exact;
    }

    // A code is checked unless disabled, and where codes are selected, when it is one of them.
    bool enabled(vorn::Code code) const {
        if (std::find(disabled_.begin(), disabled_.end(), code) != disabled_.end()) return false;
        return !options_.selected || named(code);
    }
    // Whether --select or --extend-select names it: a note so named is shown without --hints.
    bool named(vorn::Code code) const {
        const auto in = [code](const std::vector<vorn::Code>& codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
        return (options_.selected && in(*options_.selected)) || in(options_.extended);
    }

    bool shown(vorn::Code code, vorn::Severity severity) const {
        return enabled(code) && graveEnough(severity) && (severity != vorn::Severity::hint || hints_ || named(code));
    }
    bool shown(const vorn::Finding& finding) const { return shown(finding.code, finding.severity); }
    // Whether a report shows findings[index] on its own: it is shown, and it is not a
    // consequence told in the finding of a cause that is shown.
    bool showsAlone(const vorn::Analysis& analysis, std::size_t index) const {
        return analysis.showsAlone(index, [this](const vorn::Finding& finding) { return shown(finding); });
    }
    std::size_t shownCount(std::string_view text) const {
        std::size_t count = 0;
        vorn::analyseInParts(text, [&](const vorn::Analysis& analysis) {
            for (std::size_t i = 0; i < analysis.findings.size(); ++i) count += showsAlone(analysis, i) ? 1 : 0;
        }, reportPart);
        return count;
    }

    // `text` with the evident fixes of the codes not disabled made.
    std::string fixedText(std::string_view text) const {
        return vorn::fixedText(text, [this](vorn::Code code) { return fixed(code); });
    }
    vorn::FixedText fixedTextAndCount(std::string_view text) const {
        return vorn::fixedTextAndCount(text, [this](vorn::Code code) { return fixed(code); });
    }
    // A code is fixed when it is not disabled nor, with --severity, of a lesser severity.
    bool fixed(vorn::Code code) const { return enabled(code) && graveEnough(vorn::infoOf(code).severity); }

    void fail(const std::string& message) {
        std::cerr << message << "\n";
        failed_ = true;
    }

    Options options_;
    Output out_;
    vorn::check::Summary summary_;
    std::optional<vorn::check::StreamedArray> document_;  // of the JSON and SARIF formats
    vorn::check::SettingsFinder finder_{checkedCode};
    std::set<std::filesystem::path> badSettings_;  // configuration files already refused
    vorn::check::LeftBackupFinder leftBackups_;
    std::vector<vorn::Code> disabled_;  // for the file being checked
    std::array<std::size_t, vorn::codeCount> perCode_{};  // for --statistics
    bool hints_ = false;
    bool failed_ = false;  // status 2: something could not be read, written or used
    bool anyFound_ = false;  // an error or warning that counts
    std::size_t errorsFound_ = 0;
    std::size_t warningsFound_ = 0;
};

}  // namespace

// --watch: the check, then again after each change of a file checked, the screen cleared
// first on a terminal, until Ctrl-C ends it with status 0.
int watch(const Options& options) {
    vorn::check::stopWaitingOnInterrupt();
    vorn::check::ChangeWatcher watcher(options.files);
    if (!watcher.problem().empty()) {
        std::cerr << "vorn-check: " << vorn::shownText(watcher.problem()) << "\n";
        return 2;
    }
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    do {
        if (terminal) std::fputs("\x1b[H\x1b[2J", stdout);
        Checker(options).run();
        // A report that no longer reaches its reader (a pipe closed) ends the watch.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return 2;
    } while (watcher.waitForChange());
    return 0;
}

// Sends standard output to the file -o names, made afresh: never one of the files to check,
// which would be emptied before it is read. False, with the problem said, when it cannot be.
bool outputTo(const std::string& path, const std::vector<std::string>& files) {
    struct stat output{};
    if (::stat(path.c_str(), &output) == 0) {
        for (const std::string& file : files) {
            struct stat checked{};
            if (file != "-" && ::stat(file.c_str(), &checked) == 0 && checked.st_dev == output.st_dev && checked.st_ino == output.st_ino) {
                std::cerr << "vorn-check: " << vorn::shownText(path) << " is a file to check, not one to write the report to\n";
                return false;
            }
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
        std::cerr << "vorn-check: cannot write " << vorn::shownText(path) << ": " << std::strerror(errno) << "\n";
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

int main(int argc, char** argv) {
    std::variant<Options, Shown, Refused> parsed = parseOptions(argc, argv);
    if (const Shown* shown = std::get_if<Shown>(&parsed)) {
        Output out;
        out.put(shown->text);
        if (const int error = out.finish(); error != 0) {
            std::cerr << "vorn-check: write error: " << std::strerror(error) << "\n";
            return 2;
        }
        return 0;
    }
    if (const Refused* refused = std::get_if<Refused>(&parsed)) {
        std::cerr << "vorn-check: " << vorn::shownText(refused->problem) << "\n" << usage;
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.outputFile && !outputTo(*options.outputFile, options.files)) return 2;
    try {
        if (options.watch) return watch(options);
        return Checker(std::move(std::get<Options>(parsed))).run();
    } catch (const std::bad_alloc&) {
        // A file larger than memory: what was reported stands, and the failure is said.
        std::fflush(stdout);
        constexpr std::string_view message = "vorn-check: out of memory\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        return 2;
    }
}
