// Writes JSON text as it is made, without building a tree of it first: for the tools' large
// outputs (SARIF and JSON reports, the server's large replies, the playground's analysis).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Appends to a string, which the caller may empty between values to send what is made. The
// bytes are those nlohmann's dump gives the same document with the same indent (-1: none) and
// ASCII setting, bytes that are no UTF-8 becoming U+FFFD, provided the members of an object
// come in its order: sorted by key, which the writer checks. A value written inside a larger
// document starts `margin` levels in.
class JsonWriter {
public:
    JsonWriter(std::string& out, int indent, bool ascii, std::size_t margin = 0)
        : out_(out), indent_(indent), ascii_(ascii), margin_(margin) {}

    // Hands what is written to `drain`, which sends and empties it, each time it has passed
    // `size` bytes at a line's start: a value as large as a fix of a million edits is then never
    // held whole.
    void drainPast(std::size_t size, std::function<void(std::string&)> drain) {
        drainSize_ = size;
        drain_ = std::move(drain);
    }

    JsonWriter& beginObject() { return open('{', true); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('[', false); }
    JsonWriter& endArray() { return close(']'); }

    // A member's key: plain ASCII, which needs no escape.
    JsonWriter& key(std::string_view name) {
        Level& level = levels_.back();
        if (name < level.lastKey) outOfOrder(name);
        level.lastKey.assign(name);
        element();
        out_.append("\"").append(name).append(indent_ < 0 ? "\":" : "\": ");
        afterKey_ = true;
        return *this;
    }

    JsonWriter& value(std::string_view text) {
        element();
        if (plain(text)) {
            out_.append("\"").append(text).append("\"");
        } else {
            out_ += nlohmann::json(text).dump(-1, ' ', ascii_, nlohmann::json::error_handler_t::replace);
        }
        return *this;
    }
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(bool truth) {
        element();
        out_ += truth ? "true" : "false";
        return *this;
    }
    template <class Integer>
        requires std::is_integral_v<Integer>
    JsonWriter& value(Integer number) {
        element();
        out_ += std::to_string(number);
        return *this;
    }
    JsonWriter& null() {
        element();
        out_ += "null";
        return *this;
    }
    // A value made as a tree, for the small parts of a large document.
    JsonWriter& tree(const nlohmann::json& tree) {
        element();
        std::string dumped = tree.dump(indent_, ' ', ascii_, nlohmann::json::error_handler_t::replace);
        if (indent_ <= 0 || dumped.find('\n') == std::string::npos) {
            out_ += dumped;
            return *this;
        }
        const std::string margin = "\n" + std::string((margin_ + levels_.size()) * static_cast<std::size_t>(indent_), ' ');
        for (const char byte : dumped) {
            if (byte == '\n') {
                out_ += margin;
            } else {
                out_ += byte;
            }
        }
        return *this;
    }

    std::size_t depth() const { return levels_.size(); }

private:
    struct Level {
        bool object;
        bool empty = true;
        std::string lastKey;
    };

    // A fault of the caller's, never of the input: a build without exceptions stops.
    [[noreturn]] static void outOfOrder(std::string_view name) {
#if defined(__cpp_exceptions)
        throw std::logic_error("JSON members out of order: " + std::string(name));
#else
        (void)name;
        std::abort();
#endif
    }

    // Text that a dump writes as it is: printable ASCII but the quote and the backslash.
    static bool plain(std::string_view text) {
        for (const char byte : text) {
            if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\') return false;
        }
        return true;
    }

    JsonWriter& open(char bracket, bool object) {
        element();
        out_ += bracket;
        levels_.push_back(Level{object, true, {}});
        return *this;
    }

    JsonWriter& close(char bracket) {
        const bool empty = levels_.back().empty;
        levels_.pop_back();
        if (!empty) newLine();
        out_ += bracket;
        return *this;
    }

    // Before a value or a key: a comma after the one before it, and the line it starts.
    void element() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (levels_.empty()) return;
        Level& level = levels_.back();
        if (!level.empty) out_ += ',';
        level.empty = false;
        newLine();
    }

    void newLine() {
        if (indent_ < 0) return;
        if (drain_ && out_.size() >= drainSize_) drain_(out_);
        out_ += '\n';
        out_.append((margin_ + levels_.size()) * static_cast<std::size_t>(indent_), ' ');
    }

    std::string& out_;
    int indent_;
    bool ascii_;
    std::size_t margin_;
    bool afterKey_ = false;
    std::vector<Level> levels_;
    std::size_t drainSize_ = 0;
    std::function<void(std::string&)> drain_;
};

}  // namespace vorn
