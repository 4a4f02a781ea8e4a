// Follows the backslash's shield and the string literals through a run of bytes, as the
// splitter reads them: where the splitter's separators act and where they do not.
#pragma once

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
};

}  // namespace vorn
