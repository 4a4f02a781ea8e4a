// Logger lines and logList, written to the library's output.
#include "logger.h"

#include "platform/memory.h"

namespace vorn {

// Sends messages to the connected output and appends them to one string shared by the whole
// process. Large entries grow in place: openLogEntry starts one, the caller appends the message,
// closeLogEntry ends it.
std::string logList;

namespace {

void writeLine(std::string_view prefix, std::string_view message) {
    writeOutput(prefix);
    writeOutput(message);
    writeOutput("\n");
}

}  // namespace

void Logger::error(std::string_view message) const {
    writeLine("Error: ", message);
    if (keepsLog) writeToLog("Error", message);
}

void Logger::fatalError(std::string_view message, int status) const {
    error(message);
    endRun(status);
}

void Logger::debug(std::string_view message) const {
    if (debugPrint) writeLine("Debug: ", message);
    if (keepsLog) writeToLog("Debug", message);
}

void Logger::writeToLog(std::string_view kind, std::string_view message) {
    logList.append(kind).append(": ").append(message).push_back('\n');
}

std::string& Logger::currentLog() { return logList; }

std::size_t Logger::openLogEntry(std::string& log, std::string_view kind, std::size_t sizeHint) {
    // The 3 covers the colon, space and closing line feed: "Debug" with a hint of 100 reserves 108
    // bytes more.
    reserveLarge(log, log.size() + kind.size() + sizeHint + 3);
    log.append(kind).append(": ");
    return log.size();
}

void Logger::closeLogEntry(std::string& log, std::size_t messageStart,
                           std::string_view consolePrefix) const {
    // Must come before the push_back, which could invalidate the view; writeLine adds its own line
    // feed.
    if (debugPrint) writeLine(consolePrefix, std::string_view(log).substr(messageStart));
    log.push_back('\n');
}

}  // namespace vorn
