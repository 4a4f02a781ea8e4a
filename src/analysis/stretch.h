// The analysis of a stretch of an edited text, from a place where the analysis before the edit
// could resume up to one past the edit where it stands in the same state: the seam between the
// analysis and its resuming (resume.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace vorn {

// How many items of each of its lists an analysis holds before a place.
struct ListCounts {
    std::size_t words = 0;
    std::size_t statements = 0;
    std::size_t effects = 0;
    std::size_t findings = 0;
    std::size_t cutWords = 0;
    std::size_t resumePoints = 0;
};

// Where a stretch starts, and what the text before it decided.
struct StretchStart {
    std::size_t from = 0;         // 0, or a resume point
    bool ended = false;           // an exit before `from` ended the run
    std::size_t lastWordEnd = 0;  // of the last word before `from`
};

struct StretchPlan {
    StretchStart start;
    // The first place the stretch may stop at: past the edit.
    std::size_t stopFrom = 0;
    // Whether the text given is the start of a longer one: its end is then not the text's.
    bool textGoesOn = false;
    // Whether the analysis before the edit holds a resume point at `place` (a place of the new
    // text) and stands there as the stretch does: whether an exit ended the run, and which.
    std::function<bool(std::size_t place, const Analysis& stretch, bool ended)> sameStateAt;
};

// The findings of what a text decides as a whole, made by the analysis and made again by its
// resuming: the carriage returns in [from, to) of `text`, counted in one finding at the first
// (the run reads them from its first byte to where it ends: `runsReturnsIn`); and the words
// after the exit whose operand is word `operand`, from the next word to the last.
std::optional<Finding> carriageReturnsFinding(std::string_view text, std::size_t from, std::size_t to);
ByteRange runsReturnsIn(std::string_view text, std::size_t reachableEnd);
// Where the run of `text` ends: just after the operand of the first exit it is sure to take, or
// past the text. Read by a pass of its own.
std::size_t runEndIn(std::string_view text);
std::optional<Finding> unreachableFinding(const std::vector<AnalysedWord>& words, std::size_t operand);

// Where a finding of the text as a whole goes among `findings`, in order: after those that
// start before it, and among those that start with it, after the run's and before the words'.
std::size_t placeOfTextFinding(const std::vector<Finding>& findings, const Finding& finding);
bool textFindingGoesBefore(const Finding& ofTheText, const Finding& other);

// Analyses `text` from the plan's start into `stretch`: its words, statements, effects, findings
// and their links, indexed from 0 at the start, and its resume points. Left out are what the
// text as a whole decides (its carriage returns, the words no run reaches), and a byte-order
// mark unless the stretch starts the text. Stops at the first statement's end where the plan
// says so, or at the text's end; gives where it stopped.
std::size_t analyseStretch(std::string_view text, const StretchPlan& plan, Analysis& stretch);

}  // namespace vorn
