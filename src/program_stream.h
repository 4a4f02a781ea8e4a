// Runs a program as it reads it: the text passes through a buffer of bounded size, so that a
// run's memory grows with its longest word, never with the program.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace vorn {

// Fills `buffer` with up to `size` bytes; gives how many (0 at the end), or -1 with errno set.
using ReadSome = std::function<long(char* buffer, std::size_t size)>;

struct StreamedRun {
    std::optional<int> exitStatus;  // of the exit that ended the run, which read no further
    int readError = 0;              // the errno of a read that failed part-way; what came before ran
};

// Runs the program file whose bytes `read` gives, as the run of its whole contents would: a
// "#!" first line is skipped and line feeds are dropped. Stops reading at an exit. A word
// larger than the machine's memory could hold ends in std::bad_alloc, as running out does.
StreamedRun runStreamedProgram(const ReadSome& read);

// How many bytes each read asks for.
constexpr std::size_t streamReadSize = 64 * 1024;

}  // namespace vorn
