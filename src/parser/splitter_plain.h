// The language's splitting rules as they read, a byte at a time: the reference that the block
// splitter, and the run's joining of a file's lines, are held to by the tests and fuzzers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The statements of joined lines, split a byte at a time exactly as the language states it:
// the reference that parseLines must always agree with.
std::vector<std::vector<std::string>> splitPlainly(std::string_view text);

// The joined lines a program file stands for: a first line that starts with "#!" is left
// out, and every line feed is dropped, so the lines are joined with nothing between them. The
// run does the same as it splits, without this copy.
void joinLines(std::string& raw);

}  // namespace vorn
