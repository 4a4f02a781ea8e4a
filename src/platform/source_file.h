// The bytes of a file read whole into memory of their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// Everything a file descriptor delivered, read into memory the process owns: what a file
// holds as it is read, however it changes afterwards.
class FileBytes {
public:
    std::string_view view() const { return read_; }

    // Reads everything `fd` delivers, from its current offset to its end. Gives 0, or the
    // errno of the failed read.
    int readAll(int fd);

private:
    std::string read_;
};

// What reading a program gave: the file's contents as they are, or the errno of the failure.
struct SourceText {
    FileBytes bytes;
    int error = 0;

    std::string_view text() const { return bytes.view(); }
};

// Reads the program at `path` ("-" is standard input) whole.
SourceText readSource(const std::string& path);

}  // namespace vorn
