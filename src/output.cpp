// The port of the library's output, and what it does unconnected.
#include "output.h"

#include <cstdlib>
#include <utility>

namespace vorn {

namespace {

OutputPort connected;

}  // namespace

OutputPort connectOutput(OutputPort port) { return std::exchange(connected, port); }

void writeOutput(std::string_view bytes) {
    if (connected.write != nullptr) connected.write(bytes);
}

void flushOutput() {
    if (connected.flush != nullptr) connected.flush();
}

void endRun(int status) {
    if (connected.end != nullptr) connected.end(status);
    std::exit(status);
}

}  // namespace vorn
