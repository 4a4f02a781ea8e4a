// Runs a program: a whole text (an interactive session's statements, -e, a traced file), or a
// file as it is read, whose text passes through a buffer of bounded size, so that the run's
// memory grows with its longest word, never with the program.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "logger.h"
#include "parser/text_form.h"

namespace vorn {

// Runs a program file's contents as read, printing the trace first when `log` prints debug
// lines. Gives the status of an `exit` statement, or nullopt when the program ran to its end.
// Text whose lines are joined already (an interactive session's) is run as joined lines.
std::optional<int> runProgram(std::string_view fileContents, Logger log, TextForm form = TextForm::fileContents);

// Fills `buffer` with up to `size` bytes; gives how many (0 at the end), or -1 with errno set.
using ReadSome = std::function<long(char* buffer, std::size_t size)>;

struct StreamedRun {
    std::optional<int> exitStatus;  // of the exit that ended the run, which read no further
    int readError = 0;              // the errno of a read that failed part-way; what came before ran
};

// Runs the program file whose bytes `read` gives, as the run of its whole contents would: a
// "#!" first line is skipped and line feeds are dropped. Stops reading at an exit. A word
// larger than the machine's memory could hold ends in std::bad_alloc, as running out does.
// `sizeHint`, when known, is the size of the whole program and a byte: a file is read in
// reads of at most that many bytes, the last of which, of one byte, finds its end, so that a
// small program needs a buffer of its own size alone.
StreamedRun runStreamedProgram(const ReadSome& read, std::size_t sizeHint = 0);

// How many bytes each read asks for.
constexpr std::size_t streamReadSize = 64 * 1024;

}  // namespace vorn
