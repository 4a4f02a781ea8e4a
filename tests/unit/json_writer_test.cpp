// The JSON writer gives the bytes nlohmann's dump gives the same document, laid out or not,
// escaped to ASCII or not, with bytes that are no UTF-8 made U+FFFD; it refuses members out of
// order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "json/json_writer.h"

namespace vorn {
namespace {

using nlohmann::json;

// The document written member by member, as a tool writes one it never builds.
void write(const json& value, JsonWriter& writer) {
    if (value.is_object()) {
        writer.beginObject();
        for (const auto& [key, member] : value.items()) {
            writer.key(key);
            write(member, writer);
        }
        writer.endObject();
    } else if (value.is_array()) {
        writer.beginArray();
        for (const json& element : value) write(element, writer);
        writer.endArray();
    } else if (value.is_string()) {
        writer.value(value.get_ref<const std::string&>());
    } else if (value.is_boolean()) {
        writer.value(value.get<bool>());
    } else if (value.is_number_unsigned()) {
        writer.value(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        writer.value(value.get<std::int64_t>());
    } else {
        writer.null();
    }
}

TEST(JsonWriter, WritesTheBytesOfADump) {
    constexpr char broken[] = "\xff bad \xe2\x82 cut \xed\xa0\x80 surrogate \xc0\xaf overlong \xe2\x82";
    const json document = {
        {"empty object", json::object()},
        {"empty array", json::array()},
        {"numbers", {0, -1, 18446744073709551615ULL, -9223372036854775807LL}},
        {"strings", {"plain", "tab\tline\nquote\"backslash\\", std::string("\x01\x1f\x7f", 3), "unit\x1fseparator", "\u00e9\u2028\U0001F600",
                     std::string(broken, sizeof broken - 1)}},
        {"nested", {{"b", {{"c", {true, false, nullptr}}}}, {"a", {json::object(), json::array({json::array()})}}}},
    };
    for (const int indent : {-1, 0, 2}) {
        for (const bool ascii : {false, true}) {
            SCOPED_TRACE(std::to_string(indent) + (ascii ? " ascii" : ""));
            std::string out;
            JsonWriter writer(out, indent, ascii);
            write(document, writer);
            EXPECT_EQ(out, document.dump(indent, ' ', ascii, json::error_handler_t::replace));
            // A part made as a tree is laid out at the depth it stands at.
            std::string mixed;
            JsonWriter parts(mixed, indent, ascii);
            parts.beginObject().key("nested").tree(document.at("nested")).key("strings").tree(document.at("strings")).endObject();
            const json both = {{"nested", document.at("nested")}, {"strings", document.at("strings")}};
            EXPECT_EQ(mixed, both.dump(indent, ' ', ascii, json::error_handler_t::replace));
            // Drained as it goes, the pieces make the same bytes, each at most a line past the
            // size asked for; without lines, there is no place to drain.
            std::string drained;
            std::string piece;
            std::size_t pieces = 0;
            JsonWriter draining(piece, indent, ascii);
            draining.drainPast(16, [&](std::string& text) {
                drained += text;
                EXPECT_LT(text.size(), 16u + 100u);
                text.clear();
                ++pieces;
            });
            write(document, draining);
            EXPECT_EQ(drained + piece, out);
            EXPECT_EQ(pieces > 5, indent >= 0);
        }
    }
}

TEST(JsonWriter, RefusesMembersOutOfOrder) {
    std::string out;
    JsonWriter writer(out, 2, false);
    writer.beginObject().key("b").value(1);
    EXPECT_THROW(writer.key("a"), std::logic_error);
}

}  // namespace
}  // namespace vorn
