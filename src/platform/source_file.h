// The bytes of a program file in memory: a mapping of the file where that is safe and pays,
// memory of their own otherwise; and the advice that backs large buffers with huge pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// Everything a file descriptor delivered. Move-only: it may own a mapping.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return mapped_ != nullptr ? std::string_view(mapped_, mappedSize_) : read_; }
    bool isMapped() const { return mapped_ != nullptr; }

    // Reads everything `fd` delivers, from its current offset to its end. A regular file of
    // at least mapThreshold bytes, read from its start, is mapped instead of copied; should
    // it shrink while it is mapped, the bytes it lost read as zero bytes instead of ending
    // the process. Gives 0, or the errno of the failed read.
    int readAll(int fd);

    static constexpr std::size_t mapThreshold = 256 * 1024;

private:
    bool tryToMap(int fd, std::size_t size);
    void unmap();

    std::string read_;
    const char* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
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
