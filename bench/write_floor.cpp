// The least a flush after every printed line can cost: reads a file of output lines and
// writes each one with its own write call.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream input(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (::write(STDOUT_FILENO, text.data() + start, end - start) < 0) return 1;
        start = end;
    }
    return 0;
}
