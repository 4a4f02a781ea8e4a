// Reading program files whole, and huge-page advice, with a plain fallback for targets that
// have no memory advice (WebAssembly's system interface among them).
#include "platform/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

#if !defined(__wasi__) && __has_include(<sys/mman.h>)
#define VORN_HAS_MEMORY_ADVICE 1
#include <sys/mman.h>
#endif

namespace vorn {

int FileBytes::readAll(int fd) {
    // A regular file is read in one call; the spare byte lets the next read see its end.
    // Pipes, FIFOs and files that give no size start with 64 KiB and double as they fill.
    std::size_t capacity = 64 * 1024;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    }
    std::size_t used = 0;
    read_.clear();
    reserveLarge(read_, capacity);
    read_.resize(capacity);
    while (true) {
        if (used == read_.size()) read_.resize(read_.size() * 2);
        const ssize_t got = ::read(fd, read_.data() + used, read_.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got == 0 ? 0 : errno;
            read_.resize(used);
            return error;
        }
        used += static_cast<std::size_t>(got);
    }
}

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
