// The driver: option scan, usage text, and which program runs how: a file as it is read, or a
// whole text.
#include "driver/main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "analysis/visible.h"
#include "driver/console.h"
#include "driver/run.h"
#include "logger.h"
#include "platform/source_file.h"
#include "version.h"

#ifndef VORN_CONTACT_EMAIL
#define VORN_CONTACT_EMAIL "vorn@example.org"
#endif
#ifndef VORN_ISSUES_URL
#define VORN_ISSUES_URL "https://example.org/vorn/issues"
#endif

namespace vorn {

bool debugMode = false;

namespace {

[[noreturn]] void showUsage() {
    constexpr std::string_view usage[] = {
        "videdidu interpreter",
        "Usage: vorn [file]",
        "Options:",
        "    --debug    Enable debug mode",
        "    --help     Show this help message",
        "Issues? Send an email to " VORN_CONTACT_EMAIL,
        "Report bugs at " VORN_ISSUES_URL,
    };
    for (const std::string_view line : usage) {
        consoleWrite(line);
        consoleWrite("\n");
        consoleFlush();
    }
    endProcess(0);
}

[[noreturn]] void showVersion() {
    consoleWrite("vorn " VORN_VERSION "\n");
    endProcess(0);
}

}  // namespace

ArgParser::ArgParser(int argc, char** argv) {
    args.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    bool scanning = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!scanning) {
            args.emplace_back(arg);
        } else if (arg == "--debug") {
            debugMode = true;
        } else if (arg == "--help") {
            showUsage();
        } else if (arg == "--version") {
            showVersion();
        } else if (arg == "--" && i > 0) {
            scanning = false;
        } else if (arg == "-e" && i > 0) {
            if (i + 1 < argc) {
                programLines.emplace_back(argv[++i]);
            } else {
                programTextMissing = true;
            }
        } else if (arg == "-i" && i > 0) {
            interactive = true;
        } else if (arg == "--no-explain" && i > 0) {
            explain = false;
        } else {
            args.emplace_back(arg);
        }
    }
}

std::string ArgParser::getArg(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= args.size()) return {};
    return args[static_cast<std::size_t>(index)];
}

namespace {

// Programs this large have their output written by a second thread while they run: a thread
// costs tens of microseconds to start, which is nothing beside the run of such a program.
constexpr std::size_t writeBehindSize = 256 * 1024;

// The program of the -e texts: each is a line, and the lines are joined as a file's are.
std::string programOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).push_back('\n');
    return text;
}

// The name is shown as the checker shows text: one that could drive a terminal, hide or turn
// the order of the line (or that is no UTF-8) is escaped; every other name is written as given.
[[noreturn]] void cannotRead(const Logger& log, const std::string& path, int error) {
    log.fatalError("Could not read file: " + shownText(path) + ": " + std::strerror(error), 1);
}

// Runs the program at `path` ("-" is standard input) as it is read. Large programs have their
// output written behind; a file that cannot be read, at its start or part-way, ends the run.
std::optional<int> runFile(const Logger& log, const std::string& path) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannotRead(log, path, errno);
    struct stat status {};
    // A regular file's size, and one byte more, so that its first read sees its end.
    const std::size_t size =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1 : 0;
    if (size > writeBehindSize) consoleWriteBehind();
    const StreamedRun run = runStreamedProgram(
        [fd](char* buffer, std::size_t room) { return static_cast<long>(::read(fd, buffer, room)); }, size);
    if (!standardInput) ::close(fd);
    if (run.readError != 0 && !run.exitStatus) cannotRead(log, path, run.readError);
    return run.exitStatus;
}

}  // namespace

int runMain(int argc, char** argv, SessionInput (*sessionInput)()) {
    const ArgParser arguments(argc, argv);
    Logger log;
    if (debugMode) log.toggleDebugPrint();
    log.debug("Logger initialised!");
    if (arguments.programTextMissing) log.fatalError("Expected a program after -e", 1);

    if (!arguments.programLines.empty()) {
        if (const std::optional<int> status = runProgram(programOf(arguments.programLines), log)) endProcess(*status);
    } else if (arguments.args.size() >= 2) {
        const std::string path = arguments.getArg(1);
        if (log.debugPrint) {
            // The trace shows every statement before the first runs: the whole text is needed.
            const SourceText source = readSource(path);
            if (source.error != 0) cannotRead(log, path, source.error);
            if (source.text().size() >= writeBehindSize) consoleWriteBehind();
            if (const std::optional<int> status = runProgram(source.text(), log)) endProcess(*status);
        } else if (const std::optional<int> status = runFile(log, path)) {
            endProcess(*status);
        }
    } else if (!arguments.interactive) {
        log.fatalError("Please provide a file", 1);
    }
    consoleFlush();
    consoleSettle();
    if (arguments.interactive) {
        SessionInput input = sessionInput();
        if (!arguments.explain || !explainsBySettings()) input.explain = nullptr;
        endProcess(runSession(log, input));
    }
    return 0;
}

}  // namespace vorn
