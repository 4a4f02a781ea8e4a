// The process entry: hands the command line to the driver.
#include <unistd.h>

#include <new>
#include <string_view>

#include "driver/console.h"
#include "driver/main.h"
#include "logger.h"
#if VORN_LINE_EDITING
#include "driver/line_editor.h"
#endif

namespace {

int run(int argc, char** argv) {
#if VORN_LINE_EDITING
    return vorn::runMain(argc, argv, vorn::terminalInput);
#else
    return vorn::runMain(argc, argv);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if __cpp_exceptions
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A program larger than memory: say so rather than abort.
        vorn::consoleFlush();
        vorn::consoleSettle();
        constexpr std::string_view message = "vorn: out of memory\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        return 1;
    }
#else
    // Where there are no exceptions (WebAssembly), running out of memory aborts.
    return run(argc, argv);
#endif
}
