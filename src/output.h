// Where what the library has to say goes: the lines a program prints, its error and debug
// lines and the trace, and the ending of a run. The library writes nothing itself: whatever
// drives it connects its output here (vorn's console connects standard output as the program
// starts); unconnected, the bytes go nowhere and a run's end ends the process.
#pragma once

#include <string_view>

namespace vorn {

struct OutputPort {
    void (*write)(std::string_view bytes) = nullptr;  // may be held until flush
    void (*flush)() = nullptr;                        // the bytes so far must be out
    void (*end)(int status) = nullptr;                // ends the run with `status`; never returns
};

// Connects `port`, and gives the one connected before.
OutputPort connectOutput(OutputPort port);

void writeOutput(std::string_view bytes);
void flushOutput();
[[noreturn]] void endRun(int status);

}  // namespace vorn
