// Where an edited text differs from the text before: the one stretch that changed.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

// The bytes [begin, begin + removed) of the text before became [begin, begin + added) of the
// text after.
struct TextChange {
    std::size_t begin = 0;
    std::size_t removed = 0;
    std::size_t added = 0;

    friend bool operator==(const TextChange&, const TextChange&) = default;
};

// The least change that makes `after` of `before`: their common start and end left out.
TextChange changeBetween(std::string_view before, std::string_view after);

}  // namespace vorn
