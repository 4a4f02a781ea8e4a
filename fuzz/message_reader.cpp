// Fuzzes the language server's intake: arbitrary bytes, handed over in pieces of arbitrary
// sizes, through the message reader and into the server, which must answer every message
// with well-formed JSON and never crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/language_server.h"
#include "server/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the input arrives in.
    const std::size_t piece = 1 + data[0] % 97;
    std::size_t at = 1;
    vorn::MessageReader reader([&](char* buffer, std::size_t room) {
        const std::size_t take = std::min({piece, room, size - at});
        std::copy(data + at, data + at + take, buffer);
        at += take;
        return take;
    });
    vorn::LanguageServer server;
    std::string body;
    std::string problem;
    while (reader.next(body, problem) == vorn::MessageReader::Status::message) {
        for (const vorn::Outgoing& message : server.handle(body)) {
            const std::string text = message.text();
            if (!nlohmann::json::accept(text)) std::abort();
        }
        if (server.exitStatus()) break;
    }
    return 0;
}
