// A unified diff of the edits to one file, as patch -p0 applies it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorn::check {

// How the lines of a diff are written: byte for byte, as patch needs them, or with what would
// drive a terminal shown visibly, for a reader at one.
enum class DiffLines { exact, visible };

// The hunks that turn `before` into `after`, with three lines of context; both sides are named
// `path`, quoted as git quotes a name that holds a control byte, a quote, a backslash or a
// byte past ASCII (GNU patch reads it). Empty when the two are the same.
std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after,
                        DiffLines lines = DiffLines::exact);
// The same, handed to `write` in pieces as it is made.
void writeUnifiedDiff(std::string_view path, std::string_view before, std::string_view after, DiffLines lines,
                      const std::function<void(std::string_view)>& write);

// `path` as a diff's header names it.
std::string quotedName(std::string_view path);

}  // namespace vorn::check
