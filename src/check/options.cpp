// The checker's options read from its command line, with the texts of --help, --list-codes and
// --explain.
#include "check/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <system_error>
#include <utility>

#include "check/report.h"
#include "version.h"

namespace vorn::check {

namespace {

// Turns the command line into one of three results: the options of a run, a text to show, or a
// refusal with its reason. The arguments are read once, left to right, and options that exclude
// one another are compared only after the last has been read. Values pass through small helpers
// that look names up in fixed tables or in the list of diagnostic codes. Nothing is printed here
// and the process is not ended; that is left to whoever receives the result.
constexpr std::string_view usage =
    "usage: vorn-check [--hints] [--format=FORMAT] [--color=auto|always|never]\n"
    "                  [--select=CODES] [--ignore=CODES] [--no-config] [--fix | --diff]\n"
    "                  [--statistics] [--watch] [-o FILE] FILE...\n";

// Kept by hand beside parseOptions: nothing ties the two together, so an option added, renamed or
// given another default there has to be changed here too, and in `usage`.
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



// The codes the checker reports, a line each: name, severity and what it means, in columns.
std::string codeList() {
    std::string list;
    for (const vorn::CodeInfo& info : vorn::diagnosticCodes()) {
        std::string line(info.name);
        // resize pads a short name with spaces but would also cut a long one, so a name needs
        // fewer than 22 characters to stay whole with a gap after it. The severity word likewise
        // has the 9 columns from 22 to 31.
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
    // One walk over the pairs fills both lists, since a code may be the cause in one pair and the
    // consequence in another. A list left empty adds no sentence to the text.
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
    // The separator goes before each name but the first, which is known by `names` still being
    // empty.
    for (const vorn::CodeInfo& info : vorn::diagnosticCodes()) names.append(names.empty() ? "" : ", ").append(info.name);
    return names;
}

// The values an option takes, by name.
template <class Choice>
using Named = std::pair<std::string_view, Choice>;

// The count has to match the entries: too many do not compile, but too few leave entries with an
// empty name, which `--format=` would then match.
constexpr std::array<Named<Format>, 8> formats = {{{"text", Format::text},
                                                   {"gcc", Format::gcc},
                                                   {"json", Format::json},
                                                   {"sarif", Format::sarif},
                                                   {"github", Format::github},
                                                   {"gitlab", Format::gitlab},
                                                   {"checkstyle", Format::checkstyle},
                                                   {"junit", Format::junit}}};
constexpr std::array<Named<Colour>, 3> colours = {{{"auto", Colour::automatic}, {"always", Colour::always}, {"never", Colour::never}}};
// The refusal of an unknown severity in parseOptions spells these names out, so a change here
// needs one there.
constexpr std::array<Named<vorn::Severity>, 3> severities = {
    {{"error", vorn::Severity::error}, {"warning", vorn::Severity::warning}, {"hint", vorn::Severity::hint}}};

// The match is exact and minds case, so `JSON` is not `json`. The caller words the refusal when
// nothing is found, as only it knows the option.
template <class Choice, std::size_t Count>
std::optional<Choice> choiceOf(std::string_view name, const std::array<Named<Choice>, Count>& choices) {
    for (const auto& [known, choice] : choices) {
        if (known == name) return choice;
    }
    return std::nullopt;
}





// Takes the value of an option given as --name=VALUE or as --name VALUE.
std::optional<std::string> valueOf(std::string_view arg, std::string_view name, int& i, int argc, char** argv) {
    // The caller has already matched `arg` to `name`, by isOption or by equality; a shorter
    // argument would make substr throw. For `--format json`, `i` moves on to `json`, so the loop
    // in parseOptions does not take it for a file. For `--format=json`, the 8 characters of the
    // name and the `=` are dropped. The next argument is taken whatever it looks like, even with a
    // leading dash. Nothing is returned only when the arguments run out; `--format=` gives an
    // empty string.
    if (arg == name) {
        if (i + 1 >= argc) return std::nullopt;
        return std::string(argv[++i]);
    }
    return std::string(arg.substr(name.size() + 1));
}

// The character after the name has to be `=`, so `--formats` is not taken for `--format`. The size
// is compared first because indexing a string_view is unchecked.
bool isOption(std::string_view arg, std::string_view name) {
    return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// A count written in decimal digits alone; one too large to hold stands for the largest.
std::optional<std::size_t> countOf(std::string_view text) {
    // from_chars stops at the first character it cannot use and would read `12x` as 12, so the
    // whole text is checked first. This also refuses an empty text, a sign and spaces.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::size_t count = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), count);
    // On overflow from_chars leaves `count` at 0, which would turn a huge limit into the strictest
    // one; the largest value takes its place.
    return read.ec == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : count;
}

// Adds the codes of a comma-separated list to `codes`; the problem with a name that is none.
std::optional<Refused> addCodes(std::string_view list, std::vector<vorn::Code>& codes) {
    std::size_t at = 0;
    // For `A,B`, of size 3, `at` goes 0, 2, 4 and the loop ends. For `A,` it goes 0, 2, and 2
    // equals the size, so the empty name after the comma is looked up as well. Names are not
    // trimmed here, unlike in parseSettings: `A, B` looks up ` B` with its space.
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view name = list.substr(at, comma - at);
        const std::optional<vorn::Code> code = checkedCode(name);
        // Codes added before the bad name stay in `codes`; parseOptions returns the refusal at
        // once and drops its options with them.
        if (!code) return Refused{"unknown code '" + std::string(name) + "'; the codes are " + codeNames()};
        codes.push_back(*code);
        at = comma + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string_view usageText() { return usage; }

// Searches only the codes that diagnosticCodes lists, the same ones codeList and codeNames print.
// Its signature is the one parseSettings and SettingsFinder take as `known`, so it has to stay a
// plain function of one string_view.
std::optional<vorn::Code> checkedCode(std::string_view name) {
    const std::span<const vorn::CodeInfo> codes = vorn::diagnosticCodes();
    const auto found = std::find_if(codes.begin(), codes.end(), [&](const vorn::CodeInfo& info) { return info.name == name; });
    return found == codes.end() ? std::nullopt : std::optional<vorn::Code>(found->code);
}

// The first argument that shows a text or is refused decides the result: `--help --bogus` shows
// the help, `--bogus --help` is refused. Texts are returned from inside the loop, so they need no
// file and skip the checks at the end.
std::variant<Options, Shown, Refused> parseOptions(int argc, char** argv) {
    Options options;
    bool onlyFiles = false;
    // These three are kept apart from `options.task`, which holds a single value: setting it
    // directly would let the last option win and hide a conflict.
    bool fix = false;
    bool diff = false;
    bool statistics = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // This test comes first, so that after `--` even `--fix` is a file, and so that a lone `-`
        // is not refused as an unknown option. Values given as separate arguments do not get here,
        // as valueOf has stepped over them.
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
            // The lookup is codeNamed, not the checkedCode used for the lists of codes, though a
            // refusal names the codes that diagnosticCodes lists.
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
            // Asking for hints as the lowest severity would show none while they are off, so it
            // turns them on. The order counts: a later `--no-hints` turns them off again, an
            // earlier one is overruled. The other severities leave the setting alone.
            if (*floor == vorn::Severity::hint) options.hints = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--exit-zero") {
            options.exitZero = true;
        } else if (isOption(arg, "--max-warnings")) {
            const std::optional<std::string> value = valueOf(arg, "--max-warnings", i, argc, argv);
            if (!value) return Refused{"--max-warnings needs a number"};
            options.maxWarnings = countOf(*value);
            // The test is whether a count was read, not its value, so `--max-warnings=0` is
            // accepted.
            if (!options.maxWarnings) return Refused{"--max-warnings takes a number of 0 or more, not '" + *value + "'"};
        } else if (arg == "--no-config") {
            options.noConfig = true;
        } else if (arg == "--fix") {
            fix = true;
        } else if (arg == "--diff") {
            diff = true;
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
            // Both spellings fill the same list, and repeats add to it. The one actually given is
            // picked because valueOf cuts by the length of the name, and the refusal repeats it.
            const std::string_view name = isOption(arg, "--disable") ? "--disable" : "--ignore";
            const std::optional<std::string> value = valueOf(arg, name, i, argc, argv);
            if (!value) return Refused{std::string(name) + " needs a value"};
            if (std::optional<Refused> refused = addCodes(*value, options.disabled)) return *refused;
        } else if (isOption(arg, "--select")) {
            const std::optional<std::string> value = valueOf(arg, "--select", i, argc, argv);
            if (!value) return Refused{"--select needs a value"};
            options.selected.emplace();  // the last --select is the one that holds, as linters take it
            // addCodes only appends, so the fresh list made just above is what discards an earlier
            // choice. `--select=A --select=B --extend-select=C --extend-select=D` leaves B
            // selected, and C and D extended.
            if (std::optional<Refused> refused = addCodes(*value, *options.selected)) return *refused;
        } else if (isOption(arg, "--extend-select")) {
            const std::optional<std::string> value = valueOf(arg, "--extend-select", i, argc, argv);
            if (!value) return Refused{"--extend-select needs a value"};
            if (std::optional<Refused> refused = addCodes(*value, options.extended)) return *refused;
        } else if (isOption(arg, "--stdin-filename")) {
            const std::optional<std::string> value = valueOf(arg, "--stdin-filename", i, argc, argv);
            // An empty name, as in `--stdin-filename=`, is refused like a missing one.
            if (!value || value->empty()) return Refused{"--stdin-filename needs a name"};
            options.stdinName = *value;
        } else if (arg == "-o" || isOption(arg, "--output-file")) {
            // `-o` takes its value from the next argument only: `-oFILE` and `-o=FILE` match
            // neither test and end as unknown options.
            const std::optional<std::string> value = arg == "-o" ? valueOf(arg, "-o", i, argc, argv) : valueOf(arg, "--output-file", i, argc, argv);
            if (!value || value->empty()) return Refused{std::string(arg == "-o" ? "-o" : "--output-file") + " needs a file"};
            options.outputFile = *value;
        } else if (arg == "--statistics") {
            statistics = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else {
            return Refused{"unknown option '" + std::string(arg) + "'"};
        }
    }
    // Pairs are compared once all arguments are read, so the refusal does not depend on the order
    // they were given in.
    if (fix && diff) return Refused{"--fix and --diff do not go together"};
    if (statistics && (fix || diff)) return Refused{"--statistics goes with neither --fix nor --diff"};
    if (options.watch && (fix || diff)) return Refused{"--watch goes with neither --fix nor --diff"};
    // A `-` given after `--` is found here too, since both ways store the same name.
    if (options.watch && std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
        return Refused{"--watch cannot watch standard input"};
    }
    if (statistics && options.format != Format::text && options.format != Format::gcc) {
        return Refused{"--statistics counts in the text and gcc formats only"};
    }
    // Coming last, this lets a conflict between options be told before the lack of a file.
    if (options.files.empty()) return Refused{"no file to check"};
    // The checks above let at most one of the three flags through, so the order of this chain
    // settles no conflict; with none set, the findings are reported.
    options.task = fix ? Task::fix : diff ? Task::diff : statistics ? Task::statistics : Task::report;
    return options;
}

}  // namespace vorn::check
