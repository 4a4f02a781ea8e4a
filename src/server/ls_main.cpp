// vorn-ls: the language server over standard input and output. Only moves bytes: messages in
// through the reader, answers out with their Content-Length.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/visible.h"
#include "platform/write_all.h"
#include "server/language_server.h"
#include "server/message_reader.h"
#include "version.h"

namespace {

// Settles the command line first: answerArguments either gives an exit status or lets main go on
// to serve. The serving loop takes one message body from the reader, which pulls its bytes through
// readInput, and writes out what the server answers before it reads the next. It ends with the
// server's own exit status, or with 1 when the input closes, a header is broken or a write fails.
// Complaints go to standard error, because standard output carries the protocol.
std::size_t readInput(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        // A read that a signal interrupted is tried again; another error is given as 0, so the
        // reader sees it as closed input.
        if (errno != EINTR) return 0;
    }
}

bool writeAll(std::string_view bytes) {
    return vorn::writeAll(bytes, [](std::string_view rest, std::size_t) { return ::write(STDOUT_FILENO, rest.data(), rest.size()); });
}

void complain(const std::string& what) { std::fprintf(stderr, "vorn-ls: %s\n", what.c_str()); }

constexpr std::string_view usage = "usage: vorn-ls [--stdio | --help | --version]\n";

constexpr std::string_view help =
    "The language server of vorn: speaks the Language Server Protocol over standard input and\n"
    "output, as an editor starts it. It gives the diagnostics of vorn-check as the text is typed,\n"
    "their quick fixes and a fix-all action, hovers, symbols, colours, completion and inlay hints\n"
    "of what each print writes. See vorn-ls(1).\n"
    "\n"
    "  --stdio    speak over standard input and output, as without it (the only transport)\n"
    "  --help     show this and stop\n"
    "  --version  show the version and stop\n";

// Whether an argument asks for a transport that editor clients name, other than stdio.
bool asksOtherTransport(std::string_view arg) {
    for (const std::string_view transport : {"--socket", "--port", "--pipe", "--node-ipc"}) {
        // "--port=5007" matches because '=' follows the name at index 6; "--portable" has 'a'
        // there and is refused as an unknown argument instead.
        if (arg == transport || (arg.starts_with(transport) && arg.size() > transport.size() && arg[transport.size()] == '=')) {
            return true;
        }
    }
    return false;
}

int refuse(const std::string& why) {
    complain(why);
    std::fputs(std::string(usage).c_str(), stderr);
    return 2;
}

// Answers --help and --version, takes --stdio (the transport it always speaks), and refuses
// anything else: another transport, or an argument the server does not take.
std::optional<int> answerArguments(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view first = argv[1];
    // Answered only when it stands alone: "--help --stdio" falls through to the loop, which
    // refuses "--help" as unknown.
    if (argc == 2 && first == "--help") return writeAll(std::string(usage) + "\n" + std::string(help)) ? 0 : 1;
    if (argc == 2 && first == "--version") return writeAll("vorn-ls " VORN_VERSION "\n") ? 0 : 1;
    // The first argument other than --stdio decides the refusal, so in "--port 5007" the number is
    // not looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--stdio") continue;
        if (asksOtherTransport(arg)) {
            return refuse("'" + vorn::shownText(arg) + "': only stdio (standard input and output) is served");
        }
        return refuse("unknown argument '" + vorn::shownText(arg) + "'");
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Tests whether there is a status, not its value: the 0 of a successful --help also ends the
    // program here.
    if (const std::optional<int> answered = answerArguments(argc, argv)) return *answered;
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
            complain("broken message header: " + vorn::shownText(problem));  // it may quote the header
            return 1;
        }
        for (const vorn::Outgoing& message : server.handle(body)) {
            const std::string text = message.text();
            // The length counts bytes, not characters, and leaves out the header: a text of "{}"
            // goes out as "Content-Length: 2", an empty line, then "{}".
            if (!writeAll("Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text)) {
                complain("cannot write to the client");
                return 1;
            }
        }
        // Asked only after the answers are written, so those to the last message still reach the
        // client.
        if (const std::optional<int> exit = server.exitStatus()) return *exit;
    }
}
