// Reading and mapping program files, and huge-page advice, with a plain fallback for targets
// that have no mappings (WebAssembly's system interface among them).
#include "platform/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#if !defined(__wasi__) && __has_include(<sys/mman.h>)
#define VORN_HAS_MAPPINGS 1
#include <sys/mman.h>

#include <csignal>
#endif

namespace vorn {

namespace {

#if VORN_HAS_MAPPINGS

// The one mapping that may lose pages under the process, and what handled SIGBUS before.
struct GuardedMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uintptr_t pageSize = 4096;
    struct sigaction previous {};
    bool installed = false;
};

GuardedMapping guarded;

// A file that shrinks under its mapping leaves pages that fault with SIGBUS: those pages of
// the program are replaced with zero pages, and the read that faulted goes on. A fault
// anywhere else gets the action that was there before.
void replaceVanishedPage(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (address >= guarded.begin && address < guarded.end) {
        const std::uintptr_t page = address & ~(guarded.pageSize - 1);
        void* const zeros = ::mmap(reinterpret_cast<void*>(page), guarded.pageSize, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) return;
    }
    const struct sigaction& previous = guarded.previous;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: the faulting read runs again and ends the process with SIGBUS.
    ::sigaction(SIGBUS, &previous, nullptr);
}

bool guard(const char* begin, std::size_t size) {
    struct sigaction action {};
    action.sa_sigaction = replaceVanishedPage;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (!guarded.installed && ::sigaction(SIGBUS, &action, &guarded.previous) != 0) return false;
    guarded.installed = true;
    guarded.pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    guarded.begin = reinterpret_cast<std::uintptr_t>(begin);
    guarded.end = guarded.begin + size;
    return true;
}

void unguard() {
    guarded.begin = guarded.end = 0;
    if (guarded.installed) ::sigaction(SIGBUS, &guarded.previous, nullptr);
    guarded.installed = false;
}

#endif

}  // namespace

FileBytes::~FileBytes() { unmap(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : read_(std::move(other.read_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        unmap();
        read_ = std::move(other.read_);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

int FileBytes::readAll(int fd) {
    // A regular file is read in one call; the spare byte lets the next read see its end.
    // Pipes, FIFOs and files that give no size start with 64 KiB and double as they fill.
    std::size_t capacity = 64 * 1024;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::size_t>(info.st_size);
        if (size >= mapThreshold && ::lseek(fd, 0, SEEK_CUR) == 0 && tryToMap(fd, size)) return 0;
        capacity = size + 1;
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

#if VORN_HAS_MAPPINGS

bool FileBytes::tryToMap(int fd, std::size_t size) {
    void* const address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (address == MAP_FAILED) return false;
    if (!guard(static_cast<const char*>(address), size)) {
        ::munmap(address, size);
        return false;
    }
    unmap();
    mapped_ = static_cast<const char*>(address);
    mappedSize_ = size;
    return true;
}

void FileBytes::unmap() {
    if (mapped_ == nullptr) return;
    unguard();
    ::munmap(const_cast<char*>(mapped_), mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
}

void adviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + size) & ~(hugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

bool FileBytes::tryToMap(int, std::size_t) { return false; }

void FileBytes::unmap() {}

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
