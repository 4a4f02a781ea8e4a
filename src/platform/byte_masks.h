// Finds the bytes that matter to the splitter 64 at a time: one bit a byte for each kind, with
// SSE2 where the target has it (every x86-64 does) and a portable loop everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define VORN_HAS_AVX2_PATH 1
#include <immintrin.h>
// (clang does not take the C library's feature header's C boolean type in C++ before glibc 2.37.)
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define VORN_CPU_FEATURES_FROM_LIBC 1
#include <sys/platform/x86.h>
#endif
#endif

namespace vorn {

// Bit i stands for byte i of the block.
struct ByteMasks {
    std::uint64_t quote = 0;
    std::uint64_t backslash = 0;
    std::uint64_t lineFeed = 0;
    std::uint64_t semicolon = 0;
    std::uint64_t punctuation = 0;  // , { } ( )
    std::uint64_t blank = 0;
    // Where "pr" and "ex" begin, both bytes in the block: a word of five bytes that begins with
    // pr may be "print", one of four that begins with ex "exit" (the splitter tells the words).
    std::uint64_t printOpenings = 0;
    std::uint64_t exitOpenings = 0;
};

constexpr std::size_t blockSize = 64;
// How many bytes the vector version reads at a block: one past it, the second of a pair that
// begins at its last byte (and is dropped, since that byte is not the block's).
constexpr std::size_t blockReach = blockSize + 1;

// Where a pair of letters begins, from where each stands: the second's byte in the block.
constexpr std::uint64_t pairsOf(std::uint64_t first, std::uint64_t second) { return first & second >> 1; }

// The masks of 64 bytes the plain way: the reference the vector version must match, and the
// version for targets without one.
inline ByteMasks findBytesPlainly(const char* block) {
    ByteMasks masks;
    for (std::size_t i = 0; i < blockSize; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (block[i]) {
            case '"': masks.quote |= bit; break;
            case '\\': masks.backslash |= bit; break;
            case '\n': masks.lineFeed |= bit; break;
            case ';': masks.semicolon |= bit; break;
            case ',': case '{': case '}': case '(': case ')': masks.punctuation |= bit; break;
            case ' ': masks.blank |= bit; break;
            default: break;
        }
    }
    const std::string_view bytes(block, blockSize);
    for (std::size_t i = 0; i < blockSize; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (bytes.substr(i).starts_with("pr")) masks.printOpenings |= bit;
        if (bytes.substr(i).starts_with("ex")) masks.exitOpenings |= bit;
    }
    return masks;
}

#if defined(__SSE2__)

namespace detail {

inline std::uint64_t bitsOf(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
}

struct Lanes {
    __m128i part[4];
};

template <class Test>
std::uint64_t maskOf(const Lanes& lanes, Test test) {
    return bitsOf(test(lanes.part[0]), test(lanes.part[1]), test(lanes.part[2]), test(lanes.part[3]));
}

}  // namespace detail

// The 64 bytes at `block` must all be readable.
inline ByteMasks findBytes(const char* block) {
    detail::Lanes lanes;
    for (int i = 0; i < 4; ++i) {
        lanes.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    }
    const auto equals = [](char byte) {
        const __m128i wanted = _mm_set1_epi8(byte);
        return [wanted](__m128i bytes) { return _mm_cmpeq_epi8(bytes, wanted); };
    };
    const __m128i one = _mm_set1_epi8(1);
    const __m128i parenthesis = _mm_set1_epi8(')');  // ( and ) differ in the lowest bit only
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i openBrace = _mm_set1_epi8('{');
    const __m128i closeBrace = _mm_set1_epi8('}');
    ByteMasks masks;
    masks.quote = detail::maskOf(lanes, equals('"'));
    masks.backslash = detail::maskOf(lanes, equals('\\'));
    masks.lineFeed = detail::maskOf(lanes, equals('\n'));
    masks.semicolon = detail::maskOf(lanes, equals(';'));
    masks.blank = detail::maskOf(lanes, equals(' '));
    masks.printOpenings = pairsOf(detail::maskOf(lanes, equals('p')), detail::maskOf(lanes, equals('r')));
    masks.exitOpenings = pairsOf(detail::maskOf(lanes, equals('e')), detail::maskOf(lanes, equals('x')));
    masks.punctuation = detail::maskOf(lanes, [&](__m128i bytes) {
        const __m128i parentheses = _mm_cmpeq_epi8(_mm_or_si128(bytes, one), parenthesis);
        const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(bytes, openBrace), _mm_cmpeq_epi8(bytes, closeBrace));
        return _mm_or_si128(_mm_or_si128(parentheses, braces), _mm_cmpeq_epi8(bytes, comma));
    });
    return masks;
}

#else

inline ByteMasks findBytes(const char* block) { return findBytesPlainly(block); }

#endif

#if defined(VORN_HAS_AVX2_PATH)

// The instructions the faster splitting path needs beyond the x86-64 baseline.
#define VORN_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

// Whether this processor has them, and the system lets them be used; asked once. The C library
// has asked the processor already at start-up, so its answers are read where it offers them:
// the compiler's own way asks again from a constructor that runs in every process, and each of
// its questions traps to the host in a virtual machine: tens of microseconds at every start.
#if defined(VORN_CPU_FEATURES_FROM_LIBC)
inline bool hasAvx2Path() {
    static const bool has = CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) &&
                            CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(LZCNT) &&
                            CPU_FEATURE_ACTIVE(POPCNT);
    return has;
}
#else
// Every processor with AVX2 and BMI2 has LZCNT too, which not every compiler can ask about.
inline bool hasAvx2Path() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

namespace detail {

VORN_AVX2_TARGET inline std::uint64_t bitsOf(__m256i low, __m256i high) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

VORN_AVX2_TARGET inline std::uint64_t equalBits(__m256i low, __m256i high, char byte) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    return bitsOf(_mm256_cmpeq_epi8(low, wanted), _mm256_cmpeq_epi8(high, wanted));
}

VORN_AVX2_TARGET inline __m256i punctuationOf(__m256i bytes) {
    // ( and ) differ in the lowest bit only.
    const __m256i parentheses = _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(1)), _mm256_set1_epi8(')'));
    const __m256i braces =
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('{')), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('}')));
    return _mm256_or_si256(_mm256_or_si256(parentheses, braces), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
}

// Where the pair of letters `first` `second` begins in the 64 bytes at `block`, the second's
// byte in the block: the second compared with the bytes one on.
VORN_AVX2_TARGET inline std::uint64_t pairBits(__m256i low, __m256i high, const char* block, char first, char second) {
    const __m256i lowNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
    const __m256i highNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 33));
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i seconds = _mm256_set1_epi8(second);
    const std::uint64_t pairs = bitsOf(_mm256_and_si256(_mm256_cmpeq_epi8(low, firsts), _mm256_cmpeq_epi8(lowNext, seconds)),
                                       _mm256_and_si256(_mm256_cmpeq_epi8(high, firsts), _mm256_cmpeq_epi8(highNext, seconds)));
    return pairs & ~(std::uint64_t{1} << 63);
}

}  // namespace detail

// The same masks as findBytes, 32 bytes a compare; reads blockReach bytes at `block`.
VORN_AVX2_TARGET inline ByteMasks findBytesAvx2(const char* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    ByteMasks masks;
    masks.quote = detail::equalBits(low, high, '"');
    masks.backslash = detail::equalBits(low, high, '\\');
    masks.lineFeed = detail::equalBits(low, high, '\n');
    masks.semicolon = detail::equalBits(low, high, ';');
    masks.blank = detail::equalBits(low, high, ' ');
    masks.punctuation = detail::bitsOf(detail::punctuationOf(low), detail::punctuationOf(high));
    masks.printOpenings = detail::pairBits(low, high, block, 'p', 'r');
    masks.exitOpenings = detail::pairBits(low, high, block, 'e', 'x');
    return masks;
}

#endif

}  // namespace vorn
