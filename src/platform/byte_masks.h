// Finds the bytes that matter to the splitter 64 at a time: one bit a byte for each kind, with
// SSE2 where the target has it (every x86-64 does), AVX2 where the processor has it too, NEON on
// arm64 (which every arm64 has), and a portable loop everywhere else, the reference of them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#define VORN_HAS_SSE2_PATH 1
#include <emmintrin.h>
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#define VORN_HAS_NEON_PATH 1
#include <arm_neon.h>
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

#if VORN_HAS_SSE2_PATH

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
inline ByteMasks findBytesSse2(const char* block) {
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

#endif

#if VORN_HAS_NEON_PATH

namespace detail {

// The 64 bytes of a block as ld4 loads them, one in four to a register: lane j of part k is
// byte 4j + k. A compare of the four parts gives the block's flags (a byte of ones, or of zeros)
// in that order.
struct NeonParts {
    uint8x16_t part[4];
};

// The flags of a block, one bit a byte in the block's order: bit 4j + k is lane j of part k.
// Three bit selects leave the four parts' flags in each byte twice, part k at bits k and 4 + k;
// the narrowing shift by 4 then keeps bits 4 to 11 of each pair of lanes, the even lane's high
// nibble and the odd lane's low one: for lanes 2m and 2m + 1, the block's bytes 8m to 8m + 7.
// That is 5 instructions a mask (3 bsl, shrn, fmov), after one ld4 a block for all 8 masks. The
// other usual way, an AND with bit weights and pairwise adds over the bytes in their order, takes
// 9 (4 and, 4 addp, fmov), and 4 ext for the letter pairs: with g++ 12 at -O3 a block's masks are
// 133 instructions this way and 164 that way, which ran at half the speed under qemu.
inline std::uint64_t neonBitsOf(uint8x16_t part0, uint8x16_t part1, uint8x16_t part2, uint8x16_t part3) {
    uint8x16_t merged = vbslq_u8(vdupq_n_u8(0x22), part1, part0);
    merged = vbslq_u8(vdupq_n_u8(0x44), part2, merged);
    merged = vbslq_u8(vdupq_n_u8(0x88), part3, merged);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(merged), 4)), 0);
}

template <class Test>
std::uint64_t neonMaskOf(const NeonParts& parts, Test test) {
    return neonBitsOf(test(parts.part[0]), test(parts.part[1]), test(parts.part[2]), test(parts.part[3]));
}

inline std::uint64_t neonEqualBits(const NeonParts& parts, char byte) {
    const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(byte));
    return neonMaskOf(parts, [wanted](uint8x16_t bytes) { return vceqq_u8(bytes, wanted); });
}

// , { } ( ) by two table lookups, on each byte's high nibble and on its low one: the bit of
// ( ) and , (high nibble 2; low 8, 9 or c) or of { } (7; b or d) must be set in both.
inline std::uint64_t neonPunctuationBits(const NeonParts& parts) {
    static constexpr std::uint8_t byHighNibble[16] = {0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t byLowNibble[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 1, 2, 0, 0};
    const uint8x16_t high = vld1q_u8(byHighNibble);
    const uint8x16_t low = vld1q_u8(byLowNibble);
    const uint8x16_t lowNibble = vdupq_n_u8(0x0f);
    return neonMaskOf(parts, [&](uint8x16_t bytes) {
        return vtstq_u8(vqtbl1q_u8(high, vshrq_n_u8(bytes, 4)), vqtbl1q_u8(low, vandq_u8(bytes, lowNibble)));
    });
}

// Where the pair `first` `second` begins: byte 4j + k is followed by lane j of part k + 1, and
// the last part's by lane j + 1 of the first. The last byte's pair would end past the block:
// its lane is shifted in as zero.
inline std::uint64_t neonPairBits(const NeonParts& parts, char first, char second) {
    const uint8x16_t firsts = vdupq_n_u8(static_cast<std::uint8_t>(first));
    const uint8x16_t seconds = vdupq_n_u8(static_cast<std::uint8_t>(second));
    const auto isFirst = [&](int k) { return vceqq_u8(parts.part[k], firsts); };
    const auto isSecond = [&](int k) { return vceqq_u8(parts.part[k], seconds); };
    const uint8x16_t secondAfterLast = vextq_u8(isSecond(0), vdupq_n_u8(0), 1);
    return neonBitsOf(vandq_u8(isFirst(0), isSecond(1)), vandq_u8(isFirst(1), isSecond(2)),
                      vandq_u8(isFirst(2), isSecond(3)), vandq_u8(isFirst(3), secondAfterLast));
}

}  // namespace detail

// The same masks as findBytesPlainly, 16 bytes a compare; reads the 64 bytes at `block`.
inline ByteMasks findBytesNeon(const char* block) {
    const uint8x16x4_t loaded = vld4q_u8(reinterpret_cast<const std::uint8_t*>(block));
    const detail::NeonParts parts{{loaded.val[0], loaded.val[1], loaded.val[2], loaded.val[3]}};
    ByteMasks masks;
    masks.quote = detail::neonEqualBits(parts, '"');
    masks.backslash = detail::neonEqualBits(parts, '\\');
    masks.lineFeed = detail::neonEqualBits(parts, '\n');
    masks.semicolon = detail::neonEqualBits(parts, ';');
    masks.blank = detail::neonEqualBits(parts, ' ');
    masks.punctuation = detail::neonPunctuationBits(parts);
    masks.printOpenings = detail::neonPairBits(parts, 'p', 'r');
    masks.exitOpenings = detail::neonPairBits(parts, 'e', 'x');
    return masks;
}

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

// The same masks as findBytesSse2, 32 bytes a compare; reads blockReach bytes at `block`.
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

// The ways to find a block's masks. `best` is the run's: AVX2 where the processor has it, and
// the target's baseline otherwise, chosen once a scan. Each of the others is one way fixed, for
// tests to hold to the plain one and for benchmarks to weigh.
enum class MaskPath { best, plain, sse2, avx2, neon };

constexpr std::string_view nameOf(MaskPath path) {
    switch (path) {
        case MaskPath::best: return "best";
        case MaskPath::plain: return "plain";
        case MaskPath::sse2: return "sse2";
        case MaskPath::avx2: return "avx2";
        case MaskPath::neon: return "neon";
    }
    return "";
}

// The vector path that every processor of the target has.
#if VORN_HAS_SSE2_PATH
constexpr MaskPath baselineMaskPath = MaskPath::sse2;
#elif VORN_HAS_NEON_PATH
constexpr MaskPath baselineMaskPath = MaskPath::neon;
#else
constexpr MaskPath baselineMaskPath = MaskPath::plain;
#endif

// The fixed paths this build holds, plain first; AVX2's runs only where hasAvx2Path().
inline constexpr std::array builtMaskPaths{
    MaskPath::plain,
#if VORN_HAS_SSE2_PATH
    MaskPath::sse2,
#endif
#if VORN_HAS_AVX2_PATH
    MaskPath::avx2,
#endif
#if VORN_HAS_NEON_PATH
    MaskPath::neon,
#endif
};

constexpr bool isBuilt(MaskPath path) {
    if (path == MaskPath::best) return true;
    for (const MaskPath built : builtMaskPaths) {
        if (built == path) return true;
    }
    return false;
}

// Whether this processor runs `path`.
inline bool canRun(MaskPath path) {
#if VORN_HAS_AVX2_PATH
    if (path == MaskPath::avx2) return hasAvx2Path();
#endif
    return isBuilt(path);
}

// The masks of one fixed path. The AVX2 one is inlined only into code built for AVX2.
template <MaskPath Path>
ByteMasks findBytesBy(const char* block) {
    static_assert(Path != MaskPath::best && isBuilt(Path), "a fixed path this build holds");
    if constexpr (Path == MaskPath::plain) {
        return findBytesPlainly(block);
    }
#if VORN_HAS_SSE2_PATH
    else if constexpr (Path == MaskPath::sse2) {
        return findBytesSse2(block);
    }
#endif
#if VORN_HAS_AVX2_PATH
    else if constexpr (Path == MaskPath::avx2) {
        return findBytesAvx2(block);
    }
#endif
#if VORN_HAS_NEON_PATH
    else if constexpr (Path == MaskPath::neon) {
        return findBytesNeon(block);
    }
#endif
}

// The masks of the target's baseline path, which every processor of it runs.
inline ByteMasks findBytes(const char* block) { return findBytesBy<baselineMaskPath>(block); }

// Calls visit.template operator()<path>() for each of builtMaskPaths in turn, runnable or not.
template <class Visit>
void forEachBuiltMaskPath(Visit&& visit) {
    [&]<std::size_t... at>(std::index_sequence<at...>) {
        (visit.template operator()<builtMaskPaths[at]>(), ...);
    }(std::make_index_sequence<builtMaskPaths.size()>{});
}

}  // namespace vorn
