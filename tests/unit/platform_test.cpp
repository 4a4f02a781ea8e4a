// The platform seam: byte masks against their plain version, and program files read whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/byte_masks.h"
#include "platform/source_file.h"
#include "parser/splitter_plain.h"

// The masks' header leaves the system's intrinsics where every other file finds them.
#if defined(__x86_64__)
#include <immintrin.h>
[[maybe_unused]] static __m256i (*const intrinsicsAtGlobalScope)(__m256i, __m256i) = nullptr;
#endif

namespace vorn {
namespace {

void expectSameMasks(const ByteMasks& got, const ByteMasks& want) {
    EXPECT_EQ(got.quote, want.quote);
    EXPECT_EQ(got.backslash, want.backslash);
    EXPECT_EQ(got.lineFeed, want.lineFeed);
    EXPECT_EQ(got.semicolon, want.semicolon);
    EXPECT_EQ(got.punctuation, want.punctuation);
    EXPECT_EQ(got.blank, want.blank);
    EXPECT_EQ(got.printOpenings, want.printOpenings);
    EXPECT_EQ(got.exitOpenings, want.exitOpenings);
}

TEST(ByteMasks, VectorMasksMatchThePlainOnes) {
    // Every byte the splitter cares about, and the bytes one bit away from them.
    using namespace std::string_literals;  // the alphabet holds a NUL
    const std::string alphabet = "printex\"\\\n; ,{}()\x22\x5c\x0a\x3b\x20'*+-./:<|~[]!#\x0b\r\t\x00\xa2\xbb\xfd\xff" "abz09"s;
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> place(0, blockReach - 1);
    for (int round = 0; round < 20000; ++round) {
        // The bytes past the block, which the vector version reads, are filled too.
        char block[blockReach];
        for (char& byte : block) byte = round % 7 == 0 ? static_cast<char>(random()) : alphabet[pick(random)];
        // The keywords, some of them running past the block's end.
        for (const std::string_view keyword : {"print", "exit", "print"}) {
            const std::size_t at = place(random);
            std::copy_n(keyword.begin(), std::min(keyword.size(), blockReach - at), block + at);
        }
        const ByteMasks plain = findBytesPlainly(block);
        SCOPED_TRACE(std::string(block, blockSize));
        forEachBuiltMaskPath([&]<MaskPath path>() {
            if (!canRun(path)) return;
            SCOPED_TRACE(nameOf(path));
            expectSameMasks(findBytesBy<path>(block), plain);
        });
    }
}

// A guard that went wrong would leave a target on the plain loop, and every test above passing.
TEST(ByteMasks, TheTargetsVectorPathsAreBuilt) {
#if defined(__x86_64__)
    EXPECT_TRUE(isBuilt(MaskPath::sse2));
    EXPECT_TRUE(isBuilt(MaskPath::avx2));
    EXPECT_EQ(baselineMaskPath, MaskPath::sse2);
#elif defined(__aarch64__)
    EXPECT_TRUE(isBuilt(MaskPath::neon));
    EXPECT_EQ(baselineMaskPath, MaskPath::neon);
#endif
    EXPECT_EQ(builtMaskPaths.front(), MaskPath::plain);
}

std::filesystem::path scratchFile(const std::string& name, const std::string& contents) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorn-" + name + "-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

TEST(FileBytes, FilesOfEverySizeAreReadWhole) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{256 * 1024}, std::size_t{3 << 20}}) {
        SCOPED_TRACE(size);
        std::string contents(size, 'x');
        for (std::size_t i = 0; i < size; i += 97) contents[i] = '\n';
        const std::filesystem::path path = scratchFile("bytes", contents);
        const SourceText source = readSource(path.string());
        std::filesystem::remove(path);
        EXPECT_EQ(source.error, 0);
        EXPECT_EQ(source.text(), contents);
    }
}

TEST(FileBytes, ReadsFromWhereADescriptorStands) {
    const std::string contents(1 << 20, 'y');
    const std::filesystem::path path = scratchFile("offset", contents);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 10, SEEK_SET), 10);
    FileBytes bytes;
    EXPECT_EQ(bytes.readAll(fd), 0);
    ::close(fd);
    std::filesystem::remove(path);
    EXPECT_EQ(bytes.view().size(), contents.size() - 10);
}

}  // namespace
}  // namespace vorn
