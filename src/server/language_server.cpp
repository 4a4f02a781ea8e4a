// Requests and notifications of the language server protocol, answered from the analysis.
#include "server/language_server.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "interpreter.h"

namespace vorn {

namespace {

using nlohmann::json;

namespace ErrorCode {
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
}  // namespace ErrorCode

json response(const json& id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

json errorResponse(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json notification(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// The semantic token legend: the index of each name is its number on the wire, in the order
// of WordClass.
constexpr std::array<std::string_view, 5> tokenTypes = {"keyword", "number", "string", "operator", "enumMember"};
constexpr std::array<std::string_view, 1> tokenModifiers = {"inert"};

int tokenTypeOf(const TokenView& token) { return static_cast<int>(wordClassOf(token)); }

std::string describe(const AnalysedWord& word) {
    const TokenView& token = word.token;
    std::string text = "`";
    text.append(word.bytes).append("`: ");
    if (token.keyword != VALUE) {
        text += "keyword";
    } else {
        switch (token.type) {
            case INT: text += "integer " + std::to_string(std::get<std::int32_t>(token.data)); break;
            case DEC: {
                char scratch[32];
                text += "decimal " + std::string(printedText(token, scratch).value_or("?"));
                break;
            }
            case BOOL: text += std::get<bool>(token.data) ? "boolean true" : "boolean false"; break;
            default: text += "string"; break;
        }
    }
    char scratch[32];
    switch (word.role) {
        case WordRole::statement:
            text += token.keyword == PRINT ? "\n\nprints the word after it" : "\n\nends the run with the integer after it";
            break;
        case WordRole::operand:
            if (const std::optional<std::string_view> printed = printedText(token, scratch);
                printed && token.keyword == VALUE) {
                text += "\n\nprint writes `" + std::string(*printed) + "`";
            }
            break;
        case WordRole::inert:
            text += "\n\nno effect: no print or exit takes it";
            break;
    }
    if (!word.reachable) text += " (never reached)";
    return text;
}

}  // namespace

LanguageServer::Document::Document(std::string contents)
    : text(std::move(contents)), analysis(analyse(text)), lines(text, LineEnds::any) {}

std::vector<json> LanguageServer::handle(const std::string& body) {
    json message;
    try {
        message = json::parse(body);
    } catch (const json::exception& error) {
        // Not only syntax: a number too large for a double is refused here too.
        return {errorResponse(nullptr, ErrorCode::parseError, std::string("malformed JSON: ") + error.what())};
    }
    try {
        return dispatch(message);
    } catch (const json::exception& error) {
        const json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
        if (!message.is_object() || !message.contains("id")) return {};
        return {errorResponse(id, ErrorCode::invalidParams, std::string("invalid params: ") + error.what())};
    }
}

std::vector<json> LanguageServer::dispatch(const json& message) {
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        const json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
        return {errorResponse(id, ErrorCode::invalidRequest, "not a request or a notification")};
    }
    const std::string method = message["method"];
    const json params = message.value("params", json::object());
    const bool isRequest = message.contains("id");
    const json id = isRequest ? message["id"] : json(nullptr);

    if (method == "exit") {
        exitStatus_ = shutDown_ ? 0 : 1;
        return {};
    }
    if (shutDown_ && isRequest) return {errorResponse(id, ErrorCode::invalidRequest, "the server is shutting down")};

    if (isRequest) {
        if (method == "initialize") return {response(id, initialize(params))};
        if (method == "shutdown") {
            shutDown_ = true;
            return {response(id, nullptr)};
        }
        if (method == "textDocument/hover") return {response(id, hover(params))};
        if (method == "textDocument/semanticTokens/full") return {response(id, semanticTokens(params))};
        if (method == "textDocument/documentSymbol") return {response(id, documentSymbols(params))};
        if (method == "textDocument/completion") return {response(id, completion())};
        return {errorResponse(id, ErrorCode::methodNotFound, "unknown method: " + method)};
    }
    if (method == "textDocument/didOpen") {
        const json& document = params.at("textDocument");
        return open(document.at("uri"), document.at("text"));
    }
    if (method == "textDocument/didChange") {
        const json& changes = params.at("contentChanges");
        if (changes.empty()) return {};
        return open(params.at("textDocument").at("uri"), changes.back().at("text"));
    }
    if (method == "textDocument/didClose") {
        const std::string uri = params.at("textDocument").at("uri");
        documents_.erase(uri);
        return {notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}})};
    }
    return {};  // initialized, $/ notifications and any other: nothing to say
}

json LanguageServer::initialize(const json& params) {
    unit_ = ColumnUnit::utf16;
    const json encodings = params.value("/capabilities/general/positionEncodings"_json_pointer, json::array());
    if (std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end()) unit_ = ColumnUnit::byte;
    json types = json::array();
    for (const std::string_view type : tokenTypes) types.push_back(type);
    json modifiers = json::array();
    for (const std::string_view modifier : tokenModifiers) modifiers.push_back(modifier);
    return {{"capabilities",
             {{"positionEncoding", unit_ == ColumnUnit::byte ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
              {"hoverProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", json::object()},
              {"semanticTokensProvider",
               {{"legend", {{"tokenTypes", types}, {"tokenModifiers", modifiers}}}, {"full", true}}}}},
            {"serverInfo", {{"name", "vorn-ls"}, {"version", VORN_VERSION}}}};
}

std::vector<json> LanguageServer::open(const std::string& uri, std::string text) {
    documents_[uri] = std::make_unique<Document>(std::move(text));
    return {publish(uri)};
}

json LanguageServer::rangeOf(const Document& document, ByteRange range) const {
    const LinePosition start = document.lines.position(range.begin, unit_);
    const LinePosition end = document.lines.position(range.end, unit_);
    return {{"start", {{"line", start.line}, {"character", start.column}}},
            {"end", {{"line", end.line}, {"character", end.column}}}};
}

json LanguageServer::publish(const std::string& uri) const {
    const Document& document = *documents_.at(uri);
    const std::vector<Diagnostic>& found = document.analysis.diagnostics;
    json diagnostics = json::array();
    for (std::size_t i = 0; i < found.size() && i < maxDiagnostics; ++i) {
        const Diagnostic& diagnostic = found[i];
        json item = {{"range", rangeOf(document, diagnostic.range)},
                     {"severity", diagnostic.severity == Severity::error     ? 1
                                  : diagnostic.severity == Severity::warning ? 2
                                                                             : 4},
                     {"code", diagnostic.code},
                     {"source", "vorn"},
                     {"message", diagnostic.message}};
        if (diagnostic.unnecessary) item["tags"] = {1};
        diagnostics.push_back(std::move(item));
    }
    if (found.size() > maxDiagnostics) {
        const std::size_t more = found.size() - maxDiagnostics;
        diagnostics.push_back({{"range", rangeOf(document, found[maxDiagnostics].range)},
                               {"severity", 3},
                               {"code", "too-many"},
                               {"source", "vorn"},
                               {"message", std::to_string(more) + " more diagnostics are not shown"}});
    }
    return notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", diagnostics}});
}

const LanguageServer::Document* LanguageServer::find(const json& params) const {
    const auto found = documents_.find(params.at("textDocument").at("uri").get<std::string>());
    return found == documents_.end() ? nullptr : found->second.get();
}

json LanguageServer::hover(const json& params) const {
    const Document* document = find(params);
    if (document == nullptr) return nullptr;
    const json& at = params.at("position");
    const std::size_t offset = document->lines.offset({at.at("line"), at.at("character")}, unit_);
    const std::vector<AnalysedWord>& words = document->analysis.words;
    const auto word = std::upper_bound(words.begin(), words.end(), offset,
                                       [](std::size_t position, const AnalysedWord& w) { return position < w.range.end; });
    if (word == words.end() || offset < word->range.begin) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", describe(*word)}}}, {"range", rangeOf(*document, word->range)}};
}

json LanguageServer::semanticTokens(const json& params) const {
    const Document* document = find(params);
    json data = json::array();
    if (document == nullptr) return {{"data", data}};
    LinePosition previous;
    const LineIndex& lines = document->lines;
    for (const AnalysedWord& word : document->analysis.words) {
        const int type = tokenTypeOf(word.token);
        const int modifiers = word.role == WordRole::inert || !word.reachable ? 1 : 0;
        // One token for each line the word touches, without the line ends.
        const LinePosition first = lines.position(word.range.begin, ColumnUnit::byte);
        const LinePosition last = lines.position(word.range.end, ColumnUnit::byte);
        for (std::size_t line = first.line; line <= last.line; ++line) {
            const std::size_t begin = std::max(word.range.begin, lines.lineStart(line));
            const std::size_t end = std::min(word.range.end, lines.lineEnd(line));
            if (begin >= end) continue;
            const LinePosition start = lines.position(begin, unit_);
            const LinePosition stop = lines.position(end, unit_);
            const std::size_t deltaLine = start.line - previous.line;
            const std::size_t deltaStart = deltaLine == 0 ? start.column - previous.column : start.column;
            for (const std::size_t value : {deltaLine, deltaStart, stop.column - start.column,
                                            static_cast<std::size_t>(type), static_cast<std::size_t>(modifiers)}) {
                data.push_back(value);
            }
            previous = start;
        }
    }
    return {{"data", data}};
}

json LanguageServer::documentSymbols(const json& params) const {
    const Document* document = find(params);
    json symbols = json::array();
    if (document == nullptr) return symbols;
    const Analysis& analysis = document->analysis;
    for (const AnalysedStatement& statement : analysis.statements) {
        if (statement.wordCount == 0) continue;
        std::string name;
        for (std::size_t i = statement.firstWord; i < statement.firstWord + statement.wordCount && name.size() < 60; ++i) {
            if (!name.empty()) name += ' ';
            name += analysis.words[i].bytes;
        }
        const json range = rangeOf(*document, statement.range);
        const AnalysedWord& first = analysis.words[statement.firstWord];
        symbols.push_back({{"name", name},
                           {"kind", first.role == WordRole::statement ? 12 : 13},
                           {"range", range},
                           {"selectionRange", rangeOf(*document, first.range)}});
    }
    return symbols;
}

json LanguageServer::completion() const {
    json items = json::array();
    for (const std::string_view word : {"print", "exit", "fun", "return", "int", "true", "false"}) {
        items.push_back({{"label", word}, {"kind", word == "true" || word == "false" ? 12 : 14}});
    }
    return items;
}

}  // namespace vorn
