// Follows the backslash's shield and the string literals through a run of bytes, as the
// splitter reads them: where the splitter's separators act and where they do not.
#pragma once

#include <array>
#include <initializer_list>

namespace vorn {

struct LiteralState {
    bool inString = false;
    bool escaped = false;  // the next byte is shielded

    // Takes the next byte; answers whether it stands outside literals and unshielded, where
    // a separator ends a word. A backslash or a quote never does.
    bool take(char byte) {
        if (escaped) {
            escaped = false;
            return false;
        }
        if (byte == '\\') {
            escaped = true;
            return false;
        }
        if (byte == '"') {
            inString = !inString;
            return false;
        }
        return !inString;
    }

    // Reads the next byte of a program as the run reads it: a line feed is dropped, and changes
    // nothing. Answers whether it is a semicolon that ends a statement: outside literals and
    // unshielded.
    bool endsStatement(char byte) { return byte != '\n' && take(byte) && byte == ';'; }

    // Whether an unshielded byte can change the state or end a statement: any other passes
    // through take() and endsStatement() changing nothing. A table: in a scan it costs less than
    // the three compares.
    static bool mayAct(char byte) {
        static constexpr std::array<bool, 256> acting = [] {
            std::array<bool, 256> table{};
            for (const char actor : {';', '"', '\\'}) table[static_cast<unsigned char>(actor)] = true;
            return table;
        }();
        return acting[static_cast<unsigned char>(byte)];
    }
};

}  // namespace vorn
