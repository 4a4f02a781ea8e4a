// The language server after changes against a server that opened the changed text.
#include "server/language_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "analysis/positions.h"

namespace vorn {
namespace {

const std::string uri = "file:///nonexistent/changed.vorn";

// What the server sends after a message: its one publishDiagnostics, or nothing.
std::string published(LanguageServer& server, const nlohmann::json& message) {
    std::string text;
    for (const Outgoing& outgoing : server.handle(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
        const std::string sent = outgoing.text();
        text = sent.find("textDocument/publishDiagnostics") != std::string::npos ? sent : "not a publish: " + sent;
    }
    return text;
}

std::string opened(LanguageServer& server, const std::string& text) {
    server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    return published(server, {{"jsonrpc", "2.0"},
                              {"method", "textDocument/didOpen"},
                              {"params", {{"textDocument", {{"uri", uri}, {"languageId", "vorn"}, {"version", 1}, {"text", text}}}}}});
}

// A place an editor can name: at a character's start, and not inside a CR LF line end.
std::size_t placeAtOrAfter(const std::string& text, std::size_t offset) {
    const auto inside = [&](std::size_t at) {
        return at < text.size() && ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 || (text[at] == '\n' && at > 0 && text[at - 1] == '\r'));
    };
    while (inside(offset)) ++offset;
    return offset;
}

nlohmann::json positionOf(const LineIndex& lines, std::size_t offset) {
    const LinePosition at = lines.position(offset, ColumnUnit::utf16);
    return {{"line", at.line}, {"character", at.column}};
}

// Changes of every kind an editor sends, several in one message, each placed in the text the
// one before left, CR LF pairs split and joined among them: the published diagnostics are those
// of a server that opened the text they make.
TEST(LanguageServer, AfterChangesPublishesWhatItWouldForTheChangedText) {
    const std::vector<std::string> pieces = {"print", "exit", " ", ";", ";\n", "\n", "\r\n", "\r", "\t", "\"", "\\", "5abc",
                                             "x", "print 1;", "exit 2;", "\xD1\x80rint", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xF0\x9F\x98\x80"};
    std::mt19937 random(7);
    const auto piecesOf = [&](unsigned most) {
        std::string made;
        for (unsigned i = 0, count = random() % (most + 1); i < count; ++i) made += pieces[random() % pieces.size()];
        return made;
    };
    for (int document = 0; document < 150; ++document) {
        std::string text = piecesOf(300);
        LanguageServer server;
        opened(server, text);
        for (int message = 0; message < 8; ++message) {
            nlohmann::json changes = nlohmann::json::array();
            for (unsigned change = 0, count = 1 + random() % 3; change < count; ++change) {
                const LineIndex lines(text, LineEnds::any);
                const std::size_t begin = placeAtOrAfter(text, random() % (text.size() + 1));
                const std::size_t end = placeAtOrAfter(text, std::min(text.size(), begin + (random() % 3 == 0 ? random() % 30 : random() % 3)));
                const nlohmann::json start = positionOf(lines, begin);
                const nlohmann::json stop = positionOf(lines, end);
                const std::string replacement = piecesOf(random() % 2 == 0 ? 2 : 10);
                text = text.substr(0, begin) + replacement + text.substr(end);
                changes.push_back({{"range", {{"start", start}, {"end", stop}}}, {"text", replacement}});
            }
            const std::string afterChanges = published(
                server, {{"jsonrpc", "2.0"},
                         {"method", "textDocument/didChange"},
                         {"params", {{"textDocument", {{"uri", uri}, {"version", 2 + message}}}, {"contentChanges", changes}}}});
            LanguageServer fresh;
            SCOPED_TRACE(::testing::PrintToString(text));
            ASSERT_EQ(afterChanges, opened(fresh, text));
        }
    }
}

}  // namespace
}  // namespace vorn
