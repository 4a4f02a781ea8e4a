// The in-memory console that unit tests run code against.
#include "support.h"
#include "driver/console.h"

#include <cstring>

namespace vorn::testing {

namespace {

// One buffer for the whole process: building a second console while one is alive would empty what
// the first has captured.
std::string sink;

bool writeToSink(std::string_view bytes) {
    sink.append(bytes);
    return true;
}

void throwEnded(int status) { throw ProcessEnded{status}; }

}  // namespace

CapturedConsole::CapturedConsole() {
    sink.clear();
    logList.clear();
    setConsoleHooks({writeToSink, throwEnded});
}

CapturedConsole::~CapturedConsole() {
    // Flushes while writeToSink is still installed, so that pending bytes land in sink before the
    // hooks are reset.
    consoleFlush();
    setConsoleHooks({});
}

std::string CapturedConsole::output() const {
    consoleFlush();
    return sink;
}

const std::string& CapturedConsole::flushed() { return sink; }

bool sameToken(const Token& a, const Token& b) {
    // Equal indexes here let the std::get below take b's double without throwing.
    if (a.keyword != b.keyword || a.type != b.type || a.value.type != b.value.type ||
        a.value.data.index() != b.value.data.index()) {
        return false;
    }
    // Comparing bits also tells 0.0 from -0.0, which == would call equal.
    if (const double* x = std::get_if<double>(&a.value.data)) {
        const double y = std::get<double>(b.value.data);
        return std::memcmp(x, &y, sizeof y) == 0;
    }
    return a.value.data == b.value.data;
}

}  // namespace vorn::testing
