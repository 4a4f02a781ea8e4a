// Fuzzes the classifier on words far longer than any fuzz input: a short input describes a
// word as a head, a pattern repeated many times and a tail, and the quick number reading must
// give what the plain conversions give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "parser/parser.h"
#include "token.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool sameToken(const vorn::TokenView& a, const vorn::TokenView& b) {
    if (a.keyword != b.keyword || a.type != b.type || a.data.index() != b.data.index()) return false;
    if (const auto* x = std::get_if<double>(&a.data)) {
        const double y = std::get<double>(b.data);
        return (*x != *x && y != y) || std::memcmp(x, &y, sizeof y) == 0;
    }
    return a.data == b.data;
}

// Input: two bytes of repeat count (times 8, so up to half a million), one byte each for the
// lengths of the head and the pattern, then head, pattern and tail.
std::string wordOf(std::string_view input) {
    if (input.size() < 4) return std::string(input);
    const auto byte = [&input](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    const std::size_t repeats = (static_cast<std::size_t>(byte(0)) << 8 | byte(1)) * 8;
    std::string_view rest = input.substr(4);
    const std::string_view head = rest.substr(0, std::min<std::size_t>(byte(2), rest.size()));
    rest.remove_prefix(head.size());
    const std::string_view pattern = rest.substr(0, std::min<std::size_t>(byte(3) % 16 + 1, rest.size()));
    rest.remove_prefix(pattern.size());
    std::string word(head);
    word.reserve(head.size() + pattern.size() * repeats + rest.size());
    for (std::size_t i = 0; i < repeats; ++i) word.append(pattern);
    word.append(rest);
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string word = wordOf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (word.empty()) return 0;
    require(sameToken(vorn::classifyWord(word), vorn::classifyWordPlainly(word)));
    return 0;
}
