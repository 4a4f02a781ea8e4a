// The least a flush after every printed line can cost: reads a file of output lines whole,
// then writes each line with a write call of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return 1;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) return 1;
        got += static_cast<std::size_t>(n);
    }
    const char* line = text.data();
    const char* const end = text.data() + text.size();
    while (line < end) {
        const void* feed = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        const char* next = feed == nullptr ? end : static_cast<const char*>(feed) + 1;
        if (::write(STDOUT_FILENO, line, static_cast<std::size_t>(next - line)) < 0) return 1;
        line = next;
    }
    return 0;
}
