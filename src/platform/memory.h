// Large buffers: room reserved at once, and backed with huge pages where the system allows.
#pragma once

#include <cstddef>
#include <string>

namespace vorn {

// Reserves room for `capacity` bytes in `buffer`, asking the system to back large buffers with
// huge pages: a program file that a tool reads whole (the checker, the server) can fill hundreds
// of megabytes, and faulting it in 4 KiB at a time costs more than reading it. Never fails: where the room
// cannot be had, the buffer just grows as it is filled.
void reserveLarge(std::string& buffer, std::size_t capacity);

// Asks the system to back the memory at [data, data + size), not yet touched, with huge
// pages where it can. Only advice: nothing changes where it declines.
void adviseHugePages(const void* data, std::size_t size);

}  // namespace vorn
