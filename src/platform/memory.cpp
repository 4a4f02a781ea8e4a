// Reserving large buffers and advising huge pages, with a plain fallback for targets that have
// no memory advice (WebAssembly's system interface among them).
#include "platform/memory.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#if !defined(__wasi__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
// Huge-page advice is Linux's: elsewhere there is none to give.
#if defined(MADV_HUGEPAGE)
#define VORN_HAS_MEMORY_ADVICE 1
#endif

namespace vorn {

#if VORN_HAS_MEMORY_ADVICE

void adviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + size) & ~(hugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

void adviseHugePages(const void*, std::size_t) {}

#endif

void reserveLarge(std::string& buffer, std::size_t capacity) {
#if __cpp_exceptions
    try {
        buffer.reserve(capacity);
    } catch (const std::length_error&) {
        return;  // a room hint only: the buffer grows as it is filled
    } catch (const std::bad_alloc&) {
        return;
    }
    adviseHugePages(buffer.data(), buffer.capacity());
#else
    // Without exceptions a reserve that fails would abort: the buffer just grows as filled.
    static_cast<void>(buffer);
    static_cast<void>(capacity);
#endif
}

}  // namespace vorn
