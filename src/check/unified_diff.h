// A unified diff of the edits to one file, as patch -p0 applies it.
#pragma once

#include <string>
#include <string_view>

namespace vorn::check {

// The hunks that turn `before` into `after`, with three lines of context; both sides are named
// `path`. Empty when the two are the same.
std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace vorn::check
