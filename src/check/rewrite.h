// Replaces a file's contents safely: the new bytes go to a temporary file beside it, which is
// then renamed over it, so that a reader sees the old file or the new one, never half of one.
#pragma once

#include <string>
#include <string_view>

namespace vorn::check {

// Gives 0, or the errno of what failed (the file is then as it was). The file keeps its mode.
int rewriteFile(const std::string& path, std::string_view contents);

}  // namespace vorn::check
