// The change between two texts, found by comparing them a block at a time from each end.
#include "analysis/text_change.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

constexpr std::size_t block = 4096;

// How many bytes `a` and `b` share at their start.
std::size_t commonStart(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= most && std::memcmp(a.data() + at, b.data() + at, block) == 0) at += block;
    while (at < most && a[at] == b[at]) ++at;
    return at;
}

// ... and at their end, up to `most` bytes.
std::size_t commonEnd(std::string_view a, std::string_view b, std::size_t most) {
    std::size_t shared = 0;
    while (shared + block <= most &&
           std::memcmp(a.data() + a.size() - shared - block, b.data() + b.size() - shared - block,
                       block) == 0) {
        shared += block;
    }
    while (shared < most && a[a.size() - shared - 1] == b[b.size() - shared - 1]) ++shared;
    return shared;
}

}  // namespace

TextChange changeBetween(std::string_view before, std::string_view after) {
    const std::size_t start = commonStart(before, after);
    const std::size_t end = commonEnd(before, after, std::min(before.size(), after.size()) - start);
    return {start, before.size() - start - end, after.size() - start - end};
}

}  // namespace vorn
