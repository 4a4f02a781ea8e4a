// How a program's text reached the front end, which decides what its line feeds are.
#pragma once

namespace vorn {

enum class TextForm {
    // Lines already joined: a line feed outside a literal and not shielded is dropped; any
    // other line feed is a byte of its word.
    joinedLines,
    // A program file as read: a first line that starts with "#!" is skipped, and every line
    // feed is dropped before anything else looks at the bytes, as if the lines had been
    // joined with nothing between them.
    fileContents,
    // The bytes of a program file after its "#!" line, or after its first bytes: every line
    // feed is dropped, and a "#!" at the start is a word's like any other bytes.
    fileRest,
};

}  // namespace vorn
