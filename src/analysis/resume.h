// The analysis of an edited text made from the analysis before the edit: read again from the
// last resume point before the edit up to the first place after it where the analysis stands as
// it stood there before, which is then the old one, moved.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/analysis.h"
#include "analysis/text_change.h"

namespace vorn {

// What the analysis read again, in the edited text: [from, to).
struct Reread {
    std::size_t from = 0;
    std::size_t to = 0;
};

// Makes `analysis`, of a text still held, the analysis of `edited`, which is that text with
// `change` made: equal to analyse(edited) in every list and field but its resume points, some
// of which may lie elsewhere.
Reread reanalyse(std::string_view edited, TextChange change, Analysis& analysis);

}  // namespace vorn
