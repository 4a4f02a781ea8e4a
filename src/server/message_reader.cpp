// Framing of the protocol's messages: Content-Length headers and exact bodies.
#include "server/message_reader.h"

#include <charconv>
#include <string_view>

namespace vorn {

namespace {

// Setting bit 0x20 turns an ASCII capital into its small letter: 'C' (0x43) becomes 'c' (0x63).
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

// Returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Appends one chunk from the source and returns false when it has no more. The buffer is emptied
// only once at_ has reached its end, so unread bytes are kept and used ones do not pile up.
bool MessageReader::fill() {
    if (at_ == buffer_.size()) {
        buffer_.clear();
        at_ = 0;
    }
    char chunk[64 * 1024];
    const std::size_t got = source_(chunk, sizeof chunk);
    if (got == 0) return false;
    buffer_.append(chunk, got);
    return true;
}

// Takes one line without its line end. On false, the line holds what came before the input ended,
// by which next() tells a clean close from a cut header.
bool MessageReader::readLine(std::string& line) {
    line.clear();
    while (true) {
        const std::size_t feed = buffer_.find('\n', at_);
        if (feed != std::string::npos) {
            line.append(buffer_, at_, feed - at_);
            at_ = feed + 1;
            // Looked for in the joined line, not the buffer, because CR and LF may arrive in
            // different chunks.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.append(buffer_, at_, std::string::npos);
        at_ = buffer_.size();
        // A header line is short: a flood without a line end is handed back in pieces of
        // about 4 KiB, each read as a line of its own, so that the reader never holds it whole.
        if (line.size() > 4096) return true;
        if (!fill()) return false;
    }
}

// Reads headers up to an empty line, then exactly the stated number of bytes. The problem is set
// only with brokenHeader, and the body is left alone until the headers have passed.
MessageReader::Status MessageReader::next(std::string& body, std::string& problem) {
    std::string line;
    bool sawHeader = false;
    bool haveLength = false;
    std::size_t length = 0;
    while (true) {
        if (!readLine(line)) {
            if (!sawHeader && line.empty()) return Status::closed;
            problem = "the input closed inside a header";
            return Status::brokenHeader;
        }
        if (line.empty()) {
            if (!sawHeader) continue;  // stray line ends between messages
            break;
        }
        sawHeader = true;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            problem = "a header line without a colon";
            return Status::brokenHeader;
        }
        const std::string_view name = trimmed(std::string_view(line).substr(0, colon));
        const std::string_view value = trimmed(std::string_view(line).substr(colon + 1));
        // Other headers need a colon but are otherwise ignored.
        if (equalsIgnoringCase(name, "Content-Length")) {
            std::size_t stated = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), stated);
            // The end check refuses trailing characters, as in "12x"; an empty or negative value
            // already fails to parse. The limit is checked before any of the body is stored.
            if (error != std::errc{} || end != value.data() + value.size() || stated > maxBody) {
                problem = "a Content-Length that is no size: " + std::string(value.substr(0, 40));
                return Status::brokenHeader;
            }
            // A repeated header with the same number is accepted.
            if (haveLength && stated != length) {
                problem = "two Content-Length headers that disagree";
                return Status::brokenHeader;
            }
            length = stated;
            haveLength = true;
        }
    }
    if (!haveLength) {
        problem = "a message without Content-Length";
        return Status::brokenHeader;
    }
    body.clear();
    // A length of 0 skips the loop and gives an empty body.
    while (body.size() < length) {
        if (at_ == buffer_.size() && !fill()) {
            problem = "the input closed inside a message body";
            return Status::brokenHeader;
        }
        // With a length of 10 and 4 bytes buffered, this takes 4, then 6 after the next fill;
        // anything beyond stays buffered for the following message.
        const std::size_t take = std::min(length - body.size(), buffer_.size() - at_);
        body.append(buffer_, at_, take);
        at_ += take;
    }
    return Status::message;
}

}  // namespace vorn
