// JSON-RPC 2.0 messages, and the values nested too deep dropped before a message is parsed.
#include "server/json_rpc.h"

namespace vorn {

using nlohmann::json;

bool isValidId(const json& id) { return id.is_string() || id.is_number_integer(); }

json response(const json& id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

json errorResponse(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json notification(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

namespace {

// The end of the string literal whose opening quote is at `at`.
std::size_t stringEnd(std::string_view text, std::size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return text.size();
}

// The end of the array or object that opens at `at`.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    std::size_t open = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = stringEnd(text, at);
            continue;
        }
        if (c == '[' || c == '{') ++open;
        if ((c == ']' || c == '}') && --open == 0) return at + 1;
        ++at;
    }
    return text.size();
}

}  // namespace

Flattened flattened(std::string_view text, int limit) {
    Flattened made;
    int open = 0;
    std::string_view lastString;  // at the top level, the key of the member being read
    std::string_view member;
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t end = stringEnd(text, at);
            if (open == 1) lastString = text.substr(at, end - at);
            at = end;
        } else if (c == ':' && open == 1) {
            member = lastString;
            ++at;
        } else if ((c == '[' || c == '{') && open >= limit) {
            made.idTooDeep = made.idTooDeep || (!made.tooDeep && member == "\"id\"");
            made.tooDeep = true;
            made.body.append(text.substr(copied, at - copied)).append("null");
            at = copied = valueEnd(text, at);
        } else {
            if (c == '[' || c == '{') ++open;
            if (c == ']' || c == '}') --open;
            ++at;
        }
    }
    if (made.tooDeep) made.body.append(text.substr(copied));
    return made;
}

}  // namespace vorn
