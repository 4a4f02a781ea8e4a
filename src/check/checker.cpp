// The check of the files a command line names: the folder walk, each file's settings, its
// report, its fixes made or diffed, and the status the run ends with.
#include "check/checker.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/analysis.h"
#include "check/config.h"
#include "check/options.h"
#include "check/report.h"
#include "check/rewrite.h"
#include "check/unified_diff.h"
#include "platform/source_file.h"

namespace vorn::check {

namespace {

// The words of a part of the analysis a report goes through: a fix's check holds two more
// analyses in parts while a part is reported.
constexpr std::size_t reportPart = 1 << 14;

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
        if (options_.task != Task::diff && (options_.format == Format::json || options_.format == Format::gitlab)) {
            document_.emplace(nlohmann::json::array(), "[]", ascii);
        } else if (options_.task != Task::diff && options_.format == Format::sarif) {
            document_.emplace(vorn::check::sarifLogWithoutResults(), "\"results\": []", ascii);
        }
        if (document_) out_.put(document_->opening());
        const bool checkstyle = writesFindings() && options_.format == Format::checkstyle;
        if (checkstyle) out_.put(vorn::check::CheckstyleFormat::documentOpening());
        const bool junit = writesFindings() && options_.format == Format::junit;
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
        } else if (options_.task == Task::statistics) {
            out_.put(statisticsTable());
        } else if (options_.format == Format::text && options_.task != Task::diff && !options_.quiet) {
            out_.put(summary_.closingLine(options_.task != Task::fix));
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
        if (options_.task == Task::fix) {
            fixFile(path, shown, named);
            return;
        }
        const vorn::SourceText source = vorn::readSource(path);
        if (source.error != 0) {
            fail("vorn-check: cannot read " + named + ": " + std::strerror(source.error));
            return;
        }
        const std::string_view text = source.text();
        if (options_.task == Task::diff) {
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
        if (options_.format == Format::text && mayBeFixed) {
            summary_.addFixable(vorn::fixedTextAndCountOfFixable(text, [this](vorn::Code code) { return fixed(code); }).fixes);
        }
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
                if (options_.task != Task::statistics) {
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
                if (options_.task == Task::statistics) {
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
    // Whether the report holds the findings themselves (of what is left, after a fix).
    bool writesFindings() const { return options_.task == Task::report || options_.task == Task::fix; }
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

int checkFiles(Options options) { return Checker(std::move(options)).run(); }

}  // namespace vorn::check
