// vorn-check: reports what the analysis finds in program files, as compilers do, as JSON or as
// SARIF, and applies its fixes. Only reads its arguments and files, and prints.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/visible.h"
#include "check/checker.h"
#include "check/options.h"
#include "check/watch.h"

namespace {

using vorn::check::Options;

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
        vorn::check::checkFiles(options);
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

}  // namespace

int main(int argc, char** argv) {
    std::variant<Options, vorn::check::Shown, vorn::check::Refused> parsed = vorn::check::parseOptions(argc, argv);
    if (const auto* shown = std::get_if<vorn::check::Shown>(&parsed)) {
        const std::string& text = shown->text;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            std::cerr << "vorn-check: write error: " << std::strerror(errno) << "\n";
            return 2;
        }
        return 0;
    }
    if (const auto* refused = std::get_if<vorn::check::Refused>(&parsed)) {
        std::cerr << "vorn-check: " << vorn::shownText(refused->problem) << "\n" << vorn::check::usageText();
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.outputFile && !outputTo(*options.outputFile, options.files)) return 2;
    try {
        if (options.watch) return watch(options);
        return vorn::check::checkFiles(std::move(std::get<Options>(parsed)));
    } catch (const std::bad_alloc&) {
        // A file larger than memory: what was reported stands, and the failure is said.
        std::fflush(stdout);
        constexpr std::string_view message = "vorn-check: out of memory\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        return 2;
    }
}
