// A sink of the splitter for the benchmarks: hears every word and statement end, and adds up
// their sizes, so that the splitting cannot be optimised away.
#pragma once

#include <cstdint>

#include "parser/splitter.h"

namespace vorn::bench {

struct CountingSink {
    std::uint64_t events = 0;
    std::uint64_t bytes = 0;

    void take(const vorn::SplitBatch& batch) {
        batch.forEach([this](const vorn::SplitEvent& event) {
            ++events;
            bytes += event.size;
        });
    }
    void endPiece() {}
    void endText() {}
};

}  // namespace vorn::bench
