// The bytes of a file read whole into memory of their own, and the advice that backs large
// buffers with huge pages.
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

// Reserves room for `capacity` bytes in `buffer`, asking the system to back large buffers with
// huge pages: the statement dump fills hundreds of megabytes, and faulting it in 4 KiB at a
// time costs more than writing it. Never fails: where the room cannot be had, the buffer just
// grows as it is filled.
void reserveLarge(std::string& buffer, std::size_t capacity);

// Asks the system to back the memory at [data, data + size), not yet touched, with huge
// pages where it can. Only advice: nothing changes where it declines.
void adviseHugePages(const void* data, std::size_t size);

}  // namespace vorn
