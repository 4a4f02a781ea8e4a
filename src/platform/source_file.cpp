// Reading program files whole.
#include "platform/source_file.h"
#include "platform/memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

SourceText readSource(const std::string& path) {
    SourceText source;
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        source.error = errno;
        return source;
    }
    source.error = source.bytes.readAll(fd);
    if (!standardInput) ::close(fd);
    return source;
}

}  // namespace vorn
