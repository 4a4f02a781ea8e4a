// The least any front end can cost on a program: maps the text, looks at every byte once
// (counting the statement ends), and writes a dump of 1.25 times the text's size into fresh
// memory. Prints the count, so nothing is left out.
//
//   scan_limit FILE [--huge-pages]    the second asks for huge pages for the dump, as vorn does
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return 2;
    const bool hugePages = argc == 3 && std::strcmp(argv[2], "--huge-pages") == 0;
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return 1;
    const auto size = static_cast<std::size_t>(info.st_size);
    const auto* text = static_cast<const unsigned char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0));
    if (text == MAP_FAILED) return 1;
    const std::size_t dumpSize = size + size / 4;
    auto* dump = static_cast<unsigned char*>(std::malloc(dumpSize));
    if (dump == nullptr) return 1;
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(dump);
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + dumpSize) & ~(hugePage - 1);
    if (hugePages && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);

    std::size_t statements = 0;
    for (std::size_t i = 0; i < size; ++i) {
        dump[i] = text[i];
        statements += text[i] == ';';
    }
    std::memset(dump + size, '\n', dumpSize - size);
    std::printf("%zu %d\n", statements, dump[dumpSize / 2]);
    return 0;
}
