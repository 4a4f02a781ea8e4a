// The process entry: hands the command line to the driver.
#include <unistd.h>

#include <new>
#include <string_view>

#include "logger.h"
#include "main.h"

int main(int argc, char** argv) {
    try {
        return vorn::runMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // A program larger than memory: say so rather than abort.
        vorn::consoleFlush();
        constexpr std::string_view message = "vorn: out of memory\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        return 1;
    }
}
