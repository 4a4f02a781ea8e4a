// Requests and notifications of the language server protocol, answered from the analysis.
#include "server/language_server.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "analysis/visible.h"
#include "json/json_writer.h"
#include "parser/classifier.h"
#include "version.h"

namespace vorn {

namespace {

using nlohmann::json;

// The protocol's numbers for what the server sends.
namespace Protocol {
// DiagnosticSeverity.
constexpr int error = 1;
constexpr int warning = 2;
constexpr int information = 3;
constexpr int hint = 4;
constexpr int unnecessaryTag = 1;  // DiagnosticTag: faded, as code that does nothing
// SymbolKind of a statement: a print or an exit.
constexpr int functionSymbol = 12;
constexpr int variableSymbol = 13;
// CompletionItemKind of a word offered: a literal value, or a keyword.
constexpr int completionValue = 12;
constexpr int completionKeyword = 14;
constexpr int incrementalSync = 2;  // TextDocumentSyncKind: changes come as ranges
}  // namespace Protocol

int severityOf(Severity severity) {
    switch (severity) {
        case Severity::error: return Protocol::error;
        case Severity::warning: return Protocol::warning;
        case Severity::hint: return Protocol::hint;
    }
    return Protocol::hint;
}

// Params the server cannot take, with why: a request gets invalid-params, a notification a
// warning in the client's log, since nothing answers a notification.
struct InvalidParams {
    std::string why;
};

// The protocol's uinteger: a line or character is a whole number from 0 to 2^31 - 1.
std::size_t uintegerOf(const json& value, std::string_view name) {
    constexpr std::uint64_t largest = 2147483647;
    const bool whole = value.is_number_unsigned() || value.is_number_integer();
    if (!whole || (value.is_number_unsigned() ? value.get<std::uint64_t>() > largest
                                              : value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > static_cast<std::int64_t>(largest))) {
        throw InvalidParams{std::string(name) + " must be a whole number from 0 to 2147483647, not " + value.dump()};
    }
    return value.get<std::size_t>();
}

LinePosition positionOf(const json& position) {
    return {uintegerOf(position.at("line"), "line"), uintegerOf(position.at("character"), "character")};
}

// A request's position is checked before its document is looked for: a bad one is an invalid
// parameter (-32602) whether the document is open or not.
void checkPosition(const json& params) { static_cast<void>(positionOf(params.at("position"))); }

json logWarning(const std::string& text) {
    return notification("window/logMessage", {{"type", 2}, {"message", "vorn-ls: " + text}});
}

// The semantic token legend: the index of each name is its number on the wire, in the order
// of WordClass.
constexpr std::array<std::string_view, 5> tokenTypes = {"keyword", "number", "string", "operator", "enumMember"};
constexpr std::array<std::string_view, 1> tokenModifiers = {"inert"};

std::string describe(const Analysis& analysis, const AnalysedWord& word) {
    const TokenView token = analysis.tokenOf(word);
    constexpr std::size_t limit = LanguageServer::maxShownBytes;
    std::string text = "`" + shownText(analysis.bytesOf(word), limit) + "`: ";
    if (token.keyword != VALUE) {
        text += "keyword";
    } else {
        switch (token.type) {
            case INT: text += "integer " + std::to_string(std::get<std::int32_t>(token.data)); break;
            case DEC: text += "decimal " + printedValue(token).value_or("?"); break;
            case BOOL: text += std::get<bool>(token.data) ? "boolean true" : "boolean false"; break;
            default: text += "string"; break;
        }
    }
    switch (word.role) {
        case WordRole::statement:
            text += token.keyword == PRINT ? "\n\nprints the word after it" : "\n\nends the run with the integer after it";
            break;
        case WordRole::operand:
            if (const std::optional<std::string> printed = printedValue(token)) {
                text += "\n\nprint writes `" + shownText(*printed, limit) + "`";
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

std::vector<Outgoing> LanguageServer::handle(const std::string& body) {
    // Values nested too deep are dropped before the message is parsed, and noted: in the id,
    // or elsewhere.
    const Flattened flat = flattened(body, maxNesting);
    json message;
    try {
        message = json::parse(flat.tooDeep ? flat.body : body);
    } catch (const json::exception& error) {
        // Not only syntax: a number too large for a double is refused here too.
        return {errorResponse(nullptr, ErrorCode::parseError, std::string("malformed JSON: ") + error.what())};
    }
    if (flat.idTooDeep) return {errorResponse(nullptr, ErrorCode::invalidRequest, "the id is no integer or string")};
    return dispatch(message, flat.tooDeep);
}

std::vector<Outgoing> LanguageServer::dispatch(const json& message, bool tooDeep) {
    static const json none;
    static const json noParams = json::object();
    if (!message.is_object()) return {errorResponse(nullptr, ErrorCode::invalidRequest, "not a request or a notification")};
    const auto idField = message.find("id");
    const bool isRequest = idField != message.end();
    if (isRequest && !isValidId(*idField)) {
        // Echoed exactly or not at all: a number with a fraction, or too large for an integer, is no id.
        return {errorResponse(nullptr, ErrorCode::invalidRequest, "the id is no integer or string")};
    }
    const json& id = isRequest ? *idField : none;
    if (tooDeep) {
        if (!isRequest) return {};
        return {errorResponse(id, ErrorCode::invalidRequest,
                              "values nested more than " + std::to_string(maxNesting) + " deep")};
    }
    const auto methodField = message.find("method");
    if (methodField == message.end() || !methodField->is_string()) {
        return {errorResponse(id, ErrorCode::invalidRequest, "not a request or a notification")};
    }
    const auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0") {
        const std::string why = "it is not JSON-RPC 2.0 (\"jsonrpc\": \"2.0\" is missing)";
        if (!isRequest) return {logWarning(methodField->get_ref<const std::string&>() + " is ignored: " + why)};
        return {errorResponse(id, ErrorCode::invalidRequest, why)};
    }
    const std::string& method = methodField->get_ref<const std::string&>();
    const auto paramsField = message.find("params");
    const json& params = paramsField == message.end() ? noParams : *paramsField;

    if (method == "exit") {
        exitStatus_ = stage_ == Stage::shutDown ? 0 : 1;
        return {};
    }
    std::string why;
    try {
        return isRequest ? request(method, id, params) : notice(method, params);
    } catch (const InvalidParams& error) {
        why = error.why;
    } catch (const json::exception& error) {
        why = error.what();
    }
    if (isRequest) return {errorResponse(id, ErrorCode::invalidParams, "invalid params: " + why)};
    return {logWarning(method + " is ignored: its params are invalid: " + why)};
}

std::vector<Outgoing> LanguageServer::request(const std::string& method, const json& id, const json& params) {
    if (stage_ == Stage::shutDown) return {errorResponse(id, ErrorCode::invalidRequest, "the server is shutting down")};
    if (method == "initialize") {
        if (stage_ != Stage::starting) return {errorResponse(id, ErrorCode::invalidRequest, "initialize was sent already")};
        json result = initialize(params);
        stage_ = Stage::running;
        return {response(id, std::move(result))};
    }
    if (stage_ == Stage::starting) {
        return {errorResponse(id, ErrorCode::serverNotInitialized, "the server is not initialized yet")};
    }
    if (method == "shutdown") {
        stage_ = Stage::shutDown;
        return {response(id, nullptr)};
    }
    if (method == "textDocument/semanticTokens/full" || method == "textDocument/semanticTokens/range") {
        return {semanticTokens(id, params)};  // written as it is made, not as a tree
    }
    // The requests about a document, each answered with the value its method makes.
    using Answer = json (LanguageServer::*)(const json&) const;
    static constexpr std::array<std::pair<std::string_view, Answer>, 5> answers = {{
        {"textDocument/hover", &LanguageServer::hover},
        {"textDocument/documentSymbol", &LanguageServer::documentSymbols},
        {"textDocument/completion", &LanguageServer::completion},
        {"textDocument/codeAction", &LanguageServer::codeActions},
        {"textDocument/inlayHint", &LanguageServer::inlayHints},
    }};
    for (const auto& [name, answer] : answers) {
        if (method == name) return {response(id, (this->*answer)(params))};
    }
    return {errorResponse(id, ErrorCode::methodNotFound, "unknown method: " + method)};
}

std::vector<Outgoing> LanguageServer::notice(const std::string& method, const json& params) {
    // Before initialize and after shutdown only exit counts.
    if (stage_ != Stage::running) return {};
    if (method == "textDocument/didOpen") {
        const json& document = params.at("textDocument");
        const std::string& uri = document.at("uri").get_ref<const std::string&>();
        const std::string& text = document.at("text").get_ref<const std::string&>();
        workspace_.open(uri, text);
        return {publish(uri)};
    }
    if (method == "workspace/didChangeConfiguration") return configure(params.at("settings"));
    if (method == "textDocument/didChange") return change(params);
    if (method == "textDocument/didClose") {
        const std::string uri = params.at("textDocument").at("uri");
        workspace_.close(uri);
        return {notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}})};
    }
    return {};  // initialized, $/ notifications and any other: nothing to say
}

json LanguageServer::initialize(const json& params) {
    if (params.contains("initializationOptions")) configure(params.at("initializationOptions"));
    unit_ = ColumnUnit::utf16;
    const json encodings = params.value("/capabilities/general/positionEncodings"_json_pointer, json::array());
    if (std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end()) unit_ = ColumnUnit::byte;
    json types = json::array();
    for (const std::string_view type : tokenTypes) types.push_back(type);
    json modifiers = json::array();
    for (const std::string_view modifier : tokenModifiers) modifiers.push_back(modifier);
    return {{"capabilities",
             {{"positionEncoding", unit_ == ColumnUnit::byte ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", Protocol::incrementalSync}}},
              {"hoverProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", json::object()},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
              {"inlayHintProvider", true},
              {"semanticTokensProvider",
               {{"legend", {{"tokenTypes", types}, {"tokenModifiers", modifiers}}}, {"full", true}, {"range", true}}}}},
            {"serverInfo", {{"name", "vorn-ls"}, {"version", VORN_VERSION}}}};
}

// Settings: the codes not to report, as initializationOptions or the "vorn" section of
// workspace settings give them: {"disable": ["code", ...]}.
std::vector<Outgoing> LanguageServer::configure(const json& settings) {
    const json* section = &settings;
    if (settings.is_object() && settings.contains("vorn")) section = &settings.at("vorn");
    if (!section->is_object() || !section->contains("disable")) return {};
    const json& codes = section->at("disable");
    if (!codes.is_array()) throw InvalidParams{"disable must be an array of codes"};
    std::vector<Code> disabled;
    // A name no code has turns nothing off.
    for (const json& name : codes) {
        if (const std::optional<Code> code = codeNamed(name.get<std::string>())) disabled.push_back(*code);
    }
    disabled_ = std::move(disabled);
    std::vector<Outgoing> published;
    for (const std::string& uri : workspace_.uris()) published.push_back(publish(uri));
    return published;
}

bool LanguageServer::enabled(Code code) const {
    return std::find(disabled_.begin(), disabled_.end(), code) == disabled_.end();
}

// Each change replaces its range, in the position encoding agreed on, or the whole text; they
// apply in order, to the text the change before left. A change that cannot apply drops them all.
std::vector<Outgoing> LanguageServer::change(const json& params) {
    const json& changes = params.at("contentChanges");
    if (!changes.is_array()) throw InvalidParams{"contentChanges must be an array"};
    const std::string uri = params.at("textDocument").at("uri");
    Document* document = workspace_.find(uri);
    if (document == nullptr) return {logWarning("a change to " + uri + ", which is not open, is ignored")};
    if (changes.empty()) return {};
    ChangeBatch batch(document->text(), document->lines(), unit_);
    for (const json& edit : changes) {
        const std::string& replacement = edit.at("text").get_ref<const std::string&>();
        const auto range = edit.find("range");
        if (range == edit.end()) {
            batch.replaceAll(replacement);
        } else if (!batch.replace(positionOf(range->at("start")), positionOf(range->at("end")), replacement)) {
            throw InvalidParams{"a change whose range ends before it starts"};
        }
    }
    // What the file on disk hides stays as the opening found it.
    document->apply(batch);
    return {publish(uri)};
}

json LanguageServer::rangeOf(PositionCursor& cursor, ByteRange range) const {
    const LinePosition start = cursor.position(range.begin);
    const LinePosition end = cursor.position(range.end);
    return {{"start", {{"line", start.line}, {"character", start.column}}},
            {"end", {{"line", end.line}, {"character", end.column}}}};
}

namespace {

void writePosition(JsonWriter& out, LinePosition position) {
    out.beginObject().key("character").value(position.column).key("line").value(position.line).endObject();
}

void writeRange(JsonWriter& out, PositionCursor& cursor, ByteRange range) {
    const LinePosition start = cursor.position(range.begin);
    const LinePosition end = cursor.position(range.end);
    out.beginObject().key("end");
    writePosition(out, end);
    out.key("start");
    writePosition(out, start);
    out.endObject();
}

}  // namespace

// The one way a diagnostic is written, its members in the order of their keys; `severity` is the
// protocol's number.
void LanguageServer::writeDiagnostic(JsonWriter& out, PositionCursor& cursor, const std::string& uri, const Diagnostic& diagnostic,
                                     int severity) const {
    out.beginObject().key("code").value(nameOf(diagnostic.code));
    out.key("codeDescription").beginObject().key("href").value(documentationOf(diagnostic.code)).endObject();
    out.key("message").value(diagnostic.message).key("range");
    writeRange(out, cursor, diagnostic.range);
    // The consequences told with their cause, where they are.
    bool relatedOpen = false;
    for (const RelatedFinding& consequence : diagnostic.related) {
        if (!enabled(consequence.code)) continue;
        if (!relatedOpen) out.key("relatedInformation").beginArray();
        relatedOpen = true;
        out.beginObject().key("location").beginObject().key("range");
        writeRange(out, cursor, consequence.range);
        out.key("uri").value(uri).endObject();
        out.key("message").value(consequence.message + " [" + std::string(nameOf(consequence.code)) + "]").endObject();
    }
    if (relatedOpen) out.endArray();
    out.key("severity").value(severity).key("source").value("vorn");
    if (diagnostic.unnecessary) out.key("tags").beginArray().value(Protocol::unnecessaryTag).endArray();
    out.endObject();
}

// For a reply made as a tree: the diagnostic written, then read.
json LanguageServer::diagnosticJson(PositionCursor& cursor, const std::string& uri, const Diagnostic& diagnostic) const {
    std::string text;
    JsonWriter out(text, -1, false);
    writeDiagnostic(out, cursor, uri, diagnostic, severityOf(diagnostic.severity));
    return json::parse(text);
}

bool LanguageServer::goesOutAlone(const Analysis& analysis, std::size_t index) const {
    return analysis.showsAlone(index, [this](const Finding& finding) { return enabled(finding.code); });
}

Outgoing LanguageServer::publish(const std::string& uri) const {
    const Document& document = *workspace_.find(uri);
    // Only the messages of those that go out are made: fixes wait for a code action. The rest
    // are counted, the links to causes walked beside the findings (as goesOutAlone tells them).
    const Analysis& analysis = document.analysis();
    std::vector<const Finding*> found;
    std::size_t goingOut = 0;
    auto link = analysis.toldWithCause.begin();
    for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
        const Finding& finding = analysis.findings[i];
        if (!enabled(finding.code)) continue;
        while (link != analysis.toldWithCause.end() && link->consequence < i) ++link;
        const bool toldInsideCause = link != analysis.toldWithCause.end() && link->consequence == i &&
                                     enabled(analysis.findings[link->cause].code);
        if (toldInsideCause) continue;
        if (found.size() <= maxDiagnostics) found.push_back(&finding);
        ++goingOut;
    }
    // Diagnostics come in the order of their starts: the cursor takes each in its turn. Written
    // as they are made: a tree of a thousand costs more than the analysis of a change.
    PositionCursor cursor(document.lines(), unit_);
    std::string text;
    JsonWriter out(text, -1, false);
    out.beginObject().key("jsonrpc").value("2.0").key("method").value("textDocument/publishDiagnostics");
    out.key("params").beginObject().key("diagnostics").beginArray();
    if (!document.hiddenBytes().empty() && enabled(Code::hiddenBytes)) {
        const Diagnostic hidden{Code::hiddenBytes, Severity::warning, {0, 0}, document.hiddenBytes(), false, {}, {}};
        writeDiagnostic(out, cursor, uri, hidden, severityOf(hidden.severity));
    }
    for (std::size_t i = 0; i < found.size() && i < maxDiagnostics; ++i) {
        const Finding& finding = *found[i];
        const Diagnostic shown{finding.code, finding.severity, finding.range, analysis.messageOf(finding), finding.unnecessary, {},
                               analysis.relatedOf(finding)};
        writeDiagnostic(out, cursor, uri, shown, severityOf(shown.severity));
    }
    if (goingOut > maxDiagnostics) {
        const std::string more = std::to_string(goingOut - maxDiagnostics) + " more diagnostics are not shown";
        const Diagnostic tooMany{Code::tooMany, Severity::hint, found[maxDiagnostics]->range, more, false, {}, {}};
        writeDiagnostic(out, cursor, uri, tooMany, Protocol::information);
    }
    out.endArray().key("uri").value(uri).endObject().endObject();
    return Outgoing::written(std::move(text));
}

const Document* LanguageServer::find(const json& params) const {
    return workspace_.find(params.at("textDocument").at("uri").get<std::string>());
}

std::optional<std::size_t> LanguageServer::offsetOf(const Document& document, const json& position) const {
    const LinePosition at = positionOf(position);
    if (at.line >= document.lines().lineCount()) return std::nullopt;
    return document.lines().offset(at, unit_);
}

json LanguageServer::hover(const json& params) const {
    checkPosition(params);
    const Document* document = find(params);
    if (document == nullptr) return nullptr;
    const std::optional<std::size_t> offset = offsetOf(*document, params.at("position"));
    if (!offset) return nullptr;
    const std::vector<AnalysedWord>& words = document->analysis().words;
    const auto word = std::upper_bound(words.begin(), words.end(), *offset,
                                       [](std::size_t position, const AnalysedWord& w) { return position < w.range.end; });
    if (word == words.end() || *offset < word->range.begin) return nullptr;
    PositionCursor cursor(document->lines(), unit_);
    return {{"contents", {{"kind", "markdown"}, {"value", describe(document->analysis(), *word)}}}, {"range", rangeOf(cursor, word->range)}};
}

// The words of the document, or of the range asked about: those met by it, found by their
// places, so that a range costs what it holds.
Outgoing LanguageServer::semanticTokens(const json& id, const json& params) const {
    // Written as it is made: a large document has millions of numbers, and a tree of them
    // costs many times the text.
    std::string text;
    JsonWriter reply(text, -1, false);
    reply.beginObject().key("id").tree(id).key("jsonrpc").value("2.0").key("result").beginObject().key("data").beginArray();
    const Document* document = find(params);
    if (document != nullptr) writeTokens(*document, params, reply);
    reply.endArray().endObject().endObject();
    return Outgoing::written(std::move(text));
}

void LanguageServer::writeTokens(const Document& document, const json& params, JsonWriter& data) const {
    const std::vector<AnalysedWord>& words = document.analysis().words;
    auto first = words.begin();
    auto last = words.end();
    if (params.contains("range")) {
        const ByteRange asked = rangeIn(document, params.at("range"));
        first = std::lower_bound(words.begin(), words.end(), asked.begin,
                                 [](const AnalysedWord& w, std::size_t at) { return w.range.end <= at; });
        last = std::lower_bound(first, words.end(), asked.end,
                                [](const AnalysedWord& w, std::size_t at) { return w.range.begin < at; });
    }
    LinePosition previous;
    const LineIndex& lines = document.lines();
    PositionCursor cursor(lines, unit_);
    for (const AnalysedWord& word : std::span(first, last)) {
        const auto type = static_cast<int>(wordClassOf(document.analysis().tokenOf(word)));
        const int modifiers = word.role == WordRole::inert || !word.reachable ? 1 : 0;
        // One token for each line the word touches, without the line ends.
        const std::size_t lastLine = lines.lineOf(word.range.end);
        for (std::size_t line = lines.lineOf(word.range.begin); line <= lastLine; ++line) {
            const std::size_t begin = std::max(word.range.begin, lines.lineStart(line));
            const std::size_t end = std::min(word.range.end, lines.lineEnd(line));
            if (begin >= end) continue;
            const LinePosition start = cursor.position(begin);
            const LinePosition stop = cursor.position(end);
            const std::size_t deltaLine = start.line - previous.line;
            const std::size_t deltaStart = deltaLine == 0 ? start.column - previous.column : start.column;
            data.value(deltaLine).value(deltaStart).value(stop.column - start.column).value(type).value(modifiers);
            previous = start;
        }
    }
}

json LanguageServer::documentSymbols(const json& params) const {
    const Document* document = find(params);
    json symbols = json::array();
    if (document == nullptr) return symbols;
    const Analysis& analysis = document->analysis();
    PositionCursor cursor(document->lines(), unit_);
    for (const AnalysedStatement& statement : analysis.statements) {
        if (statement.wordCount == 0) continue;
        std::string name;
        for (std::size_t i = statement.firstWord; i < statement.firstWord + statement.wordCount && name.size() <= maxShownBytes; ++i) {
            if (!name.empty()) name += ' ';
            name += analysis.bytesOf(analysis.words[i]).substr(0, maxShownBytes + 1);
        }
        const AnalysedWord& first = analysis.words[statement.firstWord];
        // In ascending order, for the cursor: the statement and its first word start together.
        const json selection = rangeOf(cursor, first.range);
        const LinePosition end = cursor.position(statement.range.end);
        json range = selection;
        range["end"] = {{"line", end.line}, {"character", end.column}};
        symbols.push_back({{"name", shownText(name, maxShownBytes)},
                           {"kind", first.role == WordRole::statement ? Protocol::functionSymbol : Protocol::variableSymbol},
                           {"range", std::move(range)},
                           {"selectionRange", selection}});
    }
    return symbols;
}

// The keywords, except where the cursor stands inside a literal, which they would only extend.
json LanguageServer::completion(const json& params) const {
    json items = json::array();
    checkPosition(params);
    if (const Document* document = find(params)) {
        const std::optional<std::size_t> offset = offsetOf(*document, params.at("position"));
        if (!offset) return items;
        if (document->analysis().inLiteralAt(*offset)) return items;
    }
    for (const std::string_view word : languageWords()) {
        items.push_back({{"label", word}, {"kind", classifyWord(word).type == BOOL ? Protocol::completionValue : Protocol::completionKeyword}});
    }
    return items;
}

ByteRange LanguageServer::rangeIn(const Document& document, const json& range) const {
    const std::size_t begin = document.lines().offset(positionOf(range.at("start")), unit_);
    const std::size_t end = document.lines().offset(positionOf(range.at("end")), unit_);
    return {std::min(begin, end), std::max(begin, end)};
}

// Edits as the protocol has them. A position cannot fall inside a CRLF line end, so an edit
// that begins or ends there takes in the whole line end and puts back what it keeps of it.
json LanguageServer::textEdits(const Document& document, const std::vector<Edit>& edits) const {
    const LineIndex& lines = document.lines();
    const std::string_view text = document.text();
    PositionCursor cursor(lines, unit_);
    json changes = json::array();
    for (const Edit& edit : edits) {
        ByteRange range = edit.range;
        std::string replacement = edit.replacement;
        const std::size_t startLine = lines.lineOf(range.begin);
        if (range.begin > lines.lineEnd(startLine)) {
            replacement.insert(0, text.substr(lines.lineEnd(startLine), range.begin - lines.lineEnd(startLine)));
            range.begin = lines.lineEnd(startLine);
        }
        const std::size_t endLine = lines.lineOf(range.end);
        if (range.end > lines.lineEnd(endLine)) {
            const std::size_t next = endLine + 1 < lines.lineCount() ? lines.lineStart(endLine + 1) : text.size();
            replacement.append(text.substr(range.end, next - range.end));
            range.end = next;
        }
        changes.push_back({{"range", rangeOf(cursor, range)}, {"newText", std::move(replacement)}});
    }
    return changes;
}

// The fixes of the diagnostics that touch the range asked about, each a quick fix linked to its
// diagnostic, and one action that makes every evident fix of the document.
json LanguageServer::codeActions(const json& params) const {
    json actions = json::array();
    const Document* document = find(params);
    if (document == nullptr) return actions;
    const ByteRange asked = rangeIn(*document, params.at("range"));
    const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
    json only = json::array();
    if (params.contains("context") && params.at("context").contains("only")) only = params.at("context").at("only");
    const auto wants = [&only](std::string_view kind) {
        return only.empty() || std::any_of(only.begin(), only.end(), [kind](const json& k) {
                   const std::string& onlyKind = k.get_ref<const std::string&>();
                   return kind == onlyKind || kind.starts_with(onlyKind + ".");
               });
    };
    if (wants("quickfix")) {
        PositionCursor cursor(document->lines(), unit_);
        const Analysis& analysis = document->analysis();
        for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
            const Finding& finding = analysis.findings[i];
            if (finding.range.begin > asked.end || finding.range.end < asked.begin) continue;
            // A consequence told in its cause's diagnostic is mended by the cause's fixes.
            if (!goesOutAlone(analysis, i)) continue;
            const Diagnostic diagnostic = analysis.diagnosticOf(finding);
            for (const Fix& fix : diagnostic.fixes) {
                json action = {{"title", fix.title},
                               {"kind", "quickfix"},
                               {"diagnostics", {diagnosticJson(cursor, uri, diagnostic)}},
                               {"edit", {{"changes", {{uri, textEdits(*document, fix.edits)}}}}}};
                if (fix.preferred) action["isPreferred"] = true;
                actions.push_back(std::move(action));
            }
        }
    }
    if (wants("source.fixAll")) {
        const std::string fixed = fixedText(document->text(), [this](Code code) { return enabled(code); });
        if (fixed != document->text()) {
            const std::vector<Edit> edits = {changedLines(document->text(), fixed)};
            actions.push_back({{"title", "Fix every evident problem"},
                               {"kind", "source.fixAll"},
                               {"edit", {{"changes", {{uri, textEdits(*document, edits)}}}}}});
        }
    }
    return actions;
}

// After each operand the run reaches, what its print or exit does: the text written, the
// error line, or the status the run ends with.
json LanguageServer::inlayHints(const json& params) const {
    json hints = json::array();
    const Document* document = find(params);
    if (document == nullptr) return hints;
    const ByteRange asked = rangeIn(*document, params.at("range"));
    PositionCursor cursor(document->lines(), unit_);
    const Analysis& analysis = document->analysis();
    const auto endOf = [&analysis](const Effect& effect) { return analysis.words[effect.word].range.end; };
    // The effects are in the order of their words: those of the range are found by place, and
    // a reply holds at most as many as a publish of diagnostics does.
    auto effect = std::lower_bound(analysis.effects.begin(), analysis.effects.end(), asked.begin,
                                   [&endOf](const Effect& e, std::size_t at) { return endOf(e) < at; });
    for (; effect != analysis.effects.end() && endOf(*effect) <= asked.end && hints.size() < maxHints; ++effect) {
        const LinePosition at = cursor.position(endOf(*effect));
        hints.push_back({{"position", {{"line", at.line}, {"character", at.column}}}, {"label", hintOf(analysis, *effect)}, {"paddingLeft", true}});
    }
    return hints;
}

}  // namespace vorn
