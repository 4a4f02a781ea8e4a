// Weighs each byte-mask path this processor runs on one program file: the masks alone, and the
// splitter over them, in MB/s (the best of the rounds). Needs no Google Benchmark, which a cross
// build may not have; the paths must agree on what they found, or it fails.
//
//   mask_paths FILE [ROUNDS]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "counting_sink.h"
#include "parser/splitter.h"
#include "platform/byte_masks.h"

namespace {

using vorn::bench::CountingSink;

// The masks of every whole block of `text`, folded into one number.
template <vorn::MaskPath Path>
std::uint64_t maskBlocks(std::string_view text) {
    const std::size_t blocks = (text.size() - 1) / vorn::blockSize;  // a byte past each, for AVX2
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        const vorn::ByteMasks masks = vorn::findBytesBy<Path>(text.data() + i * vorn::blockSize);
        seen = seen * 31 + (masks.quote ^ masks.backslash << 1 ^ masks.lineFeed << 2 ^ masks.semicolon << 3 ^
                            masks.punctuation << 4 ^ masks.blank << 5 ^ masks.printOpenings << 6 ^ masks.exitOpenings << 7);
    }
    return seen;
}

template <vorn::MaskPath Path>
std::uint64_t splitWords(std::string_view text) {
    CountingSink sink;
    vorn::split<Path>(text, vorn::TextForm::fileContents, sink);
    return sink.events * 1000003 + sink.bytes;
}

// Runs `work` `rounds` times; prints its best rate, and gives what it found.
template <class Work>
std::uint64_t weigh(const std::string& name, std::string_view text, int rounds, Work work) {
    double best = 0;
    std::uint64_t found = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        found = work(text);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || seconds < best) best = seconds;
    }
    std::printf("%-20s %9.1f MB/s\n", name.c_str(), static_cast<double>(text.size()) / best / 1e6);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mask_paths FILE [ROUNDS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "";
    if (text.size() < vorn::blockReach) {
        std::fprintf(stderr, "mask_paths: cannot read %s, or it holds less than a block\n", argv[1]);
        return 2;
    }
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 5;
    bool agree = true;
    std::uint64_t plainMasks = 0;
    std::uint64_t plainWords = 0;
    vorn::forEachBuiltMaskPath([&]<vorn::MaskPath path>() {
        if (!vorn::canRun(path)) return;
        const std::string name(vorn::nameOf(path));
        const std::uint64_t masks = weigh("maskBlocks<" + name + ">", text, rounds, maskBlocks<path>);
        const std::uint64_t words = weigh("splitWords<" + name + ">", text, rounds, splitWords<path>);
        if (path == vorn::MaskPath::plain) {
            plainMasks = masks;
            plainWords = words;
        } else if (masks != plainMasks || words != plainWords) {
            std::printf("%s disagrees with the plain path\n", name.c_str());
            agree = false;
        }
    });
    if (weigh("splitWords<best>", text, rounds, splitWords<vorn::MaskPath::best>) != plainWords) {
        std::printf("the best path disagrees with the plain one\n");
        agree = false;
    }
    return agree ? 0 : 1;
}
