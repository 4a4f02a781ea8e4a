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

// What the analysis needs of the text before a change made in place, which is then no longer
// held: the bytes the change took out, and the first byte the run read (past a "#!" line).
struct TextBefore {
    std::string_view removed;
    std::size_t firstRead = 0;
};

// The same for a text edited in place: `analysis` is of the text before, which `edited` now
// holds with `change` made; nothing of the old text is read but what `before` gives.
Reread reanalyse(std::string_view edited, TextChange change, const TextBefore& before, Analysis& analysis);

}  // namespace vorn
