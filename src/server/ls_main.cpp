// vorn-ls: the language server over standard input and output. Only moves bytes: messages in
// through the reader, answers out with their Content-Length.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "server/language_server.h"
#include "server/message_reader.h"

namespace {

std::size_t readInput(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

bool writeAll(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += static_cast<std::size_t>(written);
    }
    return true;
}

void complain(const std::string& what) { std::fprintf(stderr, "vorn-ls: %s\n", what.c_str()); }

}  // namespace

int main() {
    vorn::MessageReader reader(readInput);
    vorn::LanguageServer server;
    std::string body;
    std::string problem;
    while (true) {
        const vorn::MessageReader::Status status = reader.next(body, problem);
        if (status == vorn::MessageReader::Status::closed) {
            complain("the input closed before exit");
            return 1;
        }
        if (status == vorn::MessageReader::Status::brokenHeader) {
            complain("broken message header: " + problem);
            return 1;
        }
        for (const nlohmann::json& message : server.handle(body)) {
            // Bytes of the documents that are no UTF-8 go out as U+FFFD: JSON text is Unicode.
            const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            if (!writeAll("Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text)) {
                complain("cannot write to the client");
                return 1;
            }
        }
        if (const std::optional<int> exit = server.exitStatus()) return *exit;
    }
}
