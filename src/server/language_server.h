// The language server's protocol layer: turns each JSON-RPC message into calls on the
// analysis and gives the messages to send back. Knows nothing of how bytes travel.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"

namespace vorn {

class LanguageServer {
public:
    // At most this many diagnostics go out in one publish; one more says how many were left.
    static constexpr std::size_t maxDiagnostics = 1000;

    // The messages to send for one message received, whose body is `body`: responses and
    // notifications, in order. Malformed JSON gets a parse error, an unknown request a
    // method-not-found error; an unknown notification gets nothing.
    std::vector<nlohmann::json> handle(const std::string& body);

    // Set once the client has sent exit: the status the process should end with (0 after a
    // shutdown, 1 without one).
    std::optional<int> exitStatus() const { return exitStatus_; }

private:
    struct Document {
        std::string text;
        Analysis analysis;
        LineIndex lines;
        Document(std::string contents);
    };

    std::vector<nlohmann::json> dispatch(const nlohmann::json& message);
    nlohmann::json initialize(const nlohmann::json& params);
    std::vector<nlohmann::json> open(const std::string& uri, std::string text);
    nlohmann::json publish(const std::string& uri) const;
    nlohmann::json hover(const nlohmann::json& params) const;
    nlohmann::json semanticTokens(const nlohmann::json& params) const;
    nlohmann::json documentSymbols(const nlohmann::json& params) const;
    nlohmann::json completion() const;

    const Document* find(const nlohmann::json& params) const;
    nlohmann::json rangeOf(const Document& document, ByteRange range) const;

    std::map<std::string, std::unique_ptr<Document>> documents_;
    ColumnUnit unit_ = ColumnUnit::utf16;
    bool shutDown_ = false;
    std::optional<int> exitStatus_;
};

}  // namespace vorn
