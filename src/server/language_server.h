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
#include "analysis/resume.h"
#include "analysis/text_change.h"

namespace vorn {

class JsonWriter;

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
    struct Document {
        std::string text;
        Analysis analysis;
        LineIndex lines;
        // What the file on disk holds that the editor's text lacks (CR bytes, a byte-order
        // mark), told of when the document opened.
        std::string hiddenBytes;
        // The memory of the text before the last change, which the next change's text reuses:
        // fresh memory for a large document costs more than making its text.
        std::string spare;
        Document(std::string contents);
        // Makes `made` (spare memory, or another's) the text; `made` is left holding the text
        // before.
        void replaceText(std::string& made);
        // After `change` was made in the text itself: `before` tells what it took out.
        void changedInPlace(TextChange change, const TextBefore& before);
    };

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

    std::map<std::string, std::unique_ptr<Document>> documents_;
    std::vector<Code> disabled_;  // codes the client asked not to see
    ColumnUnit unit_ = ColumnUnit::utf16;
    Stage stage_ = Stage::starting;
    std::optional<int> exitStatus_;
};

}  // namespace vorn
