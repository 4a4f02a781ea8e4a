// The check of the files a command line names, reported as its options ask.
#pragma once

#include "check/options.h"

namespace vorn::check {

// Checks every file and folder of `options`, writing the report to standard output and the
// problems to standard error; the status the run ends with: 0 when no error or warning counts,
// 1 when one does, 2 when a file could not be read or written or the report not written.
int checkFiles(Options options);

}  // namespace vorn::check
