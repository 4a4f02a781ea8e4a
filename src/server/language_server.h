// The language server's protocol layer: turns each JSON-RPC message into calls on the
// analysis and gives the messages to send back. Knows nothing of how bytes travel.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "server/json_rpc.h"
#include "server/workspace.h"

namespace vorn {

class JsonWriter;

class LanguageServer {
public:
    // At most this many diagnostics go out in one publish; one more says how many were left.
    static constexpr std::size_t maxDiagnostics = 1000;  // in one publish
    static constexpr std::size_t maxHints = 1000;        // inlay hints in one reply

    // Arrays and objects nested deeper than this make a message invalid: no method takes such
    // values, and copying or answering them would cost a stack frame a level.
    static constexpr int maxNesting = 64;

    // Hovers and symbol names show at most this many bytes of a word or statement.
    static constexpr std::size_t maxShownBytes = 80;

    // The messages to send for one message received, whose body is `body`: responses and
    // notifications, in order. Malformed JSON gets a parse error, an invalid message an
    // invalid-request error, an unknown request a method-not-found error; an unknown
    // notification gets nothing.
    std::vector<Outgoing> handle(const std::string& body);

    // Set once the client has sent exit: the status the process should end with (0 after a
    // shutdown, 1 without one).
    std::optional<int> exitStatus() const { return exitStatus_; }

private:
    enum class Stage { starting, running, shutDown };

    std::vector<Outgoing> dispatch(const nlohmann::json& message, bool tooDeep);
    std::vector<Outgoing> request(const std::string& method, const nlohmann::json& id, const nlohmann::json& params);
    std::vector<Outgoing> notice(const std::string& method, const nlohmann::json& params);
    nlohmann::json initialize(const nlohmann::json& params);
    std::vector<Outgoing> change(const nlohmann::json& params);
    Outgoing publish(const std::string& uri) const;
    nlohmann::json hover(const nlohmann::json& params) const;
    Outgoing semanticTokens(const nlohmann::json& id, const nlohmann::json& params) const;
    void writeTokens(const Document& document, const nlohmann::json& params, JsonWriter& data) const;
    nlohmann::json documentSymbols(const nlohmann::json& params) const;
    nlohmann::json completion(const nlohmann::json& params) const;
    nlohmann::json codeActions(const nlohmann::json& params) const;
    nlohmann::json inlayHints(const nlohmann::json& params) const;
    std::vector<Outgoing> configure(const nlohmann::json& settings);

    bool enabled(Code code) const;
    // Whether a finding goes out as a diagnostic of its own: its code is enabled, and it is not a
    // consequence told in the diagnostic of a cause that goes out.
    bool goesOutAlone(const Analysis& analysis, std::size_t index) const;
    void writeDiagnostic(JsonWriter& out, PositionCursor& cursor, const std::string& uri, const Diagnostic& diagnostic, int severity) const;
    nlohmann::json diagnosticJson(PositionCursor& cursor, const std::string& uri, const Diagnostic& diagnostic) const;
    nlohmann::json textEdits(const Document& document, const std::vector<Edit>& edits) const;
    ByteRange rangeIn(const Document& document, const nlohmann::json& range) const;

    const Document* find(const nlohmann::json& params) const;
    // The byte offset of a request's position; nullopt for a line past the document's end.
    std::optional<std::size_t> offsetOf(const Document& document, const nlohmann::json& position) const;
    nlohmann::json rangeOf(PositionCursor& cursor, ByteRange range) const;

    Workspace workspace_;
    std::vector<Code> disabled_;  // codes the client asked not to see
    ColumnUnit unit_ = ColumnUnit::utf16;
    Stage stage_ = Stage::starting;
    std::optional<int> exitStatus_;
};

}  // namespace vorn
