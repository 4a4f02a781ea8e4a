// JSON-RPC 2.0 as the language server speaks it: the messages it sends, its error codes, and
// the guard against values nested too deep to parse. The bytes' framing (Content-Length) is
// the message reader's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

// A message to send: made as a JSON tree, or, for a large reply, written as it was made.
class Outgoing {
public:
    Outgoing(nlohmann::json message) : message_(std::move(message)) {}
    static Outgoing written(std::string text) {
        Outgoing made(nullptr);
        made.text_ = std::move(text);
        return made;
    }
    // The message's JSON text; bytes of the documents that are no UTF-8 go out as U+FFFD.
    std::string text() const {
        return text_.empty() ? message_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : text_;
    }

private:
    nlohmann::json message_;
    std::string text_;
};

// The error codes of JSON-RPC and of the protocol.
namespace ErrorCode {
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int serverNotInitialized = -32002;
}  // namespace ErrorCode

// An id is an integer or a string.
bool isValidId(const nlohmann::json& id);

nlohmann::json response(const nlohmann::json& id, nlohmann::json result);
nlohmann::json errorResponse(const nlohmann::json& id, int code, const std::string& message);
nlohmann::json notification(const std::string& method, nlohmann::json params);

// A message with the values nested deeper than a limit made null, read without parsing it, and
// whether the first of them stands in the top-level member "id". (nlohmann's parser drops such
// values as it reads when given a callback, but its callback parser looks through a whole array
// each time an object in it ends: a message of many changes would take time in their square.)
struct Flattened {
    std::string body;
    bool tooDeep = false;
    bool idTooDeep = false;
};
Flattened flattened(std::string_view text, int limit);

}  // namespace vorn
