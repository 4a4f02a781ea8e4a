// Standard output: the buffer every byte vorn prints passes through, the hand-off to the
// write-behind thread, what a failed write does, and every ending of the process.
#include "driver/console.h"

#include "output.h"
#include "platform/write_all.h"
#if VORN_WRITE_BEHIND
#include "platform/write_behind.h"
#endif

#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vorn {

namespace {

// Large enough that one write per print is the usual pattern, small enough to stay in cache.
constexpr std::size_t bufferSize = 64 * 1024;
char buffer[bufferSize];
std::size_t buffered = 0;

ConsoleHooks hooks;

#if VORN_WRITE_BEHIND
// Set while a second thread makes standard output's writes. A plain pointer, so that programs
// too small for it pay nothing at start-up or exit.
WriteBehind* writeBehind = nullptr;
#endif

// One write call. On Linux the system call is made directly: glibc's write() is a thread
// cancellation point, and once the process has a second thread (write-behind) it checks for
// cancellation around every call, which costs about 5 % of a short write to /dev/null.
ssize_t writeSome(std::string_view bytes) {
#if defined(__linux__)
    return ::syscall(SYS_write, STDOUT_FILENO, bytes.data(), bytes.size());
#else
    return ::write(STDOUT_FILENO, bytes.data(), bytes.size());
#endif
}

bool writeToStandardOutput(std::string_view bytes) {
    return writeAll(bytes, [](std::string_view rest, std::size_t) { return writeSome(rest); });
}

[[noreturn]] void exitProcess(int status) {
    consoleSettle();
    if (hooks.exit != nullptr) hooks.exit(status);
    std::exit(status);
}

// Waits for the writes handed on: 0, or the errno of the first that failed.
int stopWriteBehind() {
#if VORN_WRITE_BEHIND
    if (writeBehind) {
        const int failed = writeBehind->finish();
        delete std::exchange(writeBehind, nullptr);
        return failed;
    }
#endif
    return 0;
}

[[noreturn]] void reportWriteFailure(int error) {
    stopWriteBehind();
    buffered = 0;
    const std::string line = std::string("vorn: write error: ") + std::strerror(error) + "\n";
    // Nothing more can be done if standard error fails too.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    exitProcess(1);
}

void writeOut(std::string_view bytes) {
#if VORN_WRITE_BEHIND
    if (writeBehind) {
        if (const int failed = writeBehind->write(bytes)) reportWriteFailure(failed);
        return;
    }
#endif
    const bool written = hooks.write != nullptr ? hooks.write(bytes) : writeToStandardOutput(bytes);
    if (!written) reportWriteFailure(errno);
}

}  // namespace

void consoleWrite(std::string_view bytes) {
    if (bytes.size() > bufferSize - buffered) {
        consoleFlush();
        if (bytes.size() >= bufferSize) {
            writeOut(bytes);
            return;
        }
    }
    std::memcpy(buffer + buffered, bytes.data(), bytes.size());
    buffered += bytes.size();
}

void consoleFlush() {
    if (buffered == 0) return;
    const std::size_t pending = buffered;
    buffered = 0;
    writeOut({buffer, pending});
}

void consoleWriteBehind() {
#if VORN_WRITE_BEHIND
    if (hooks.write != nullptr || writeBehind != nullptr || !moreThanOneProcessor()) return;
    writeBehind = new (std::nothrow) WriteBehind(writeToStandardOutput);
    if (writeBehind != nullptr && !writeBehind->running()) delete std::exchange(writeBehind, nullptr);
#endif
}

void consoleSettle() {
    if (const int failed = stopWriteBehind()) reportWriteFailure(failed);
}

void endProcess(int status) {
    consoleFlush();
    exitProcess(status);
}

void setConsoleHooks(ConsoleHooks newHooks) {
    buffered = 0;
    hooks = newHooks;
}

namespace {

// What the library has to say reaches standard output in every program that links the
// console, from before main on.
const bool connectedAtStart = [] {
    connectOutput({consoleWrite, consoleFlush, endProcess});
    return true;
}();

}  // namespace

}  // namespace vorn
