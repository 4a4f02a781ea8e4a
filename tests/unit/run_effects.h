// For the tests of fixes: whether a pass of fixes keeps what the run does outside the statements
// the fixes touch, told from the two texts' analyses alone, so that the fixes' own check is
// held to a reckoning of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace vorn::testing {

// The stretches of `before`'s statements that fixes touch, each fix's edits spanning one of
// `spans`: from the statement where its first edit stands to the one where its last ends.
inline std::vector<ByteRange> statementsTouched(const Analysis& before, const std::vector<ByteRange>& spans) {
    std::vector<ByteRange> touched;
    for (const ByteRange& span : spans) {
        ByteRange region = span;
        for (const AnalysedStatement& statement : before.statements) {
            if (statement.range.begin <= span.begin) region.begin = std::min(span.begin, statement.range.begin);
            if (statement.range.end >= span.end) {
                region.end = std::max(region.end, statement.range.end);
                break;
            }
        }
        if (before.statements.empty() || before.statements.back().range.end < span.end) region.end = before.text.size();
        touched.push_back(region);
    }
    return touched;
}

// Where an offset of the text after `edits` (in order) stood before them: inside what an edit
// put in, where that edit began.
inline std::size_t placeBefore(const std::vector<Edit>& edits, std::size_t offset) {
    std::ptrdiff_t grown = 0;
    for (const Edit& edit : edits) {
        const auto begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(edit.range.begin) + grown);
        if (offset < begin) break;
        if (offset < begin + edit.replacement.size()) return edit.range.begin;
        grown += static_cast<std::ptrdiff_t>(edit.replacement.size()) - static_cast<std::ptrdiff_t>(edit.range.end - edit.range.begin);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) - grown);
}

// One effect as the comparison holds it.
inline std::string effectText(const Analysis& analysis, const Effect& effect) {
    return std::to_string(effect.kind) + ":" + std::to_string(effect.status) + ":" + analysis.lineOf(effect);
}

// The effects of `analysis`, made from `before` by `edits`, whose operands stood before them in
// [region), in order.
inline std::vector<std::string> effectsIn(const Analysis& analysis, const std::vector<Edit>& edits, ByteRange region) {
    std::vector<std::string> found;
    for (const Effect& effect : analysis.effects) {
        const std::size_t place = placeBefore(edits, analysis.words[effect.word].range.begin);
        if (region.begin <= place && place < region.end) found.push_back(effectText(analysis, effect));
    }
    return found;
}

// What `after` (the text of `before` with the edits of `fixes` made, each fix's edits in order
// and the fixes in the order of their first edits) does otherwise than `before` and each fix
// alone let it: "" when nothing. Outside the statements the fixes touch it does what `before`
// did; in those of a fix (apart from every other fix's), what that fix alone makes them do. The
// run may end at an exit a fix lets run in its statements; it may not write more error lines,
// nor go on past an exit that ended it.
inline std::string runDifference(const Analysis& before, const Analysis& after, const std::vector<std::vector<Edit>>& fixes) {
    std::vector<Edit> edits;
    std::vector<ByteRange> spans;
    for (const std::vector<Edit>& fix : fixes) {
        edits.insert(edits.end(), fix.begin(), fix.end());
        spans.push_back({fix.front().range.begin, fix.back().range.end});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
    const std::vector<ByteRange> touched = statementsTouched(before, spans);
    const auto regionOf = [&touched](std::size_t place) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < touched.size(); ++i) {
            if (touched[i].begin <= place && place < touched[i].end) return i;
        }
        return std::nullopt;
    };
    struct Outside {
        std::vector<std::string> effects;
        std::vector<std::size_t> places;
        std::size_t errors = 0;
        bool ended = false;
        std::optional<std::size_t> endedIn;
    };
    const auto outsideOf = [&](const Analysis& analysis, bool mapped) {
        Outside outside;
        for (const Effect& effect : analysis.effects) {
            const std::size_t at = analysis.words[effect.word].range.begin;
            const std::size_t place = mapped ? placeBefore(edits, at) : at;
            outside.errors += effect.kind == Effect::error;
            const std::optional<std::size_t> region = regionOf(place);
            if (effect.kind == Effect::exit) {
                outside.ended = true;
                outside.endedIn = region;
            }
            if (region) continue;
            outside.effects.push_back(effectText(analysis, effect));
            outside.places.push_back(place);
        }
        return outside;
    };
    const Outside had = outsideOf(before, false);
    const Outside has = outsideOf(after, true);
    if (has.errors > had.errors) return "more error lines";
    if (had.ended && !has.ended) return "the run goes on past its exit";
    std::vector<std::string> expected = had.effects;
    if (has.endedIn) {
        const std::size_t end = touched[*has.endedIn].begin;
        std::size_t kept = 0;
        while (kept < had.places.size() && had.places[kept] < end) ++kept;
        expected.resize(kept);
    }
    if (expected != has.effects) return "other effects outside the fixed statements";
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const bool apart = std::none_of(touched.begin(), touched.end(), [&](const ByteRange& other) {
            return &other != &touched[i] && other.begin < touched[i].end && touched[i].begin < other.end;
        });
        if (!apart || (has.endedIn && *has.endedIn < i)) continue;
        const std::string aloneText = applyEdits(before.text, fixes[i]);
        const Analysis alone = analyse(aloneText);
        std::vector<std::string> byItself = effectsIn(alone, fixes[i], touched[i]);
        const std::vector<std::string> together = effectsIn(after, edits, touched[i]);
        if (has.endedIn && *has.endedIn == i) byItself.resize(std::min(byItself.size(), together.size()));
        if (byItself != together) return "the statements of a fix do otherwise than with that fix alone";
    }
    return "";
}

// The evident fixes of one pass over `analysis` whose edits are among `edits`, each fix's edits
// as the diagnostics offer them, in the order of their first edits.
inline std::vector<std::vector<Edit>> fixesOfPass(const Analysis& analysis, const std::vector<Edit>& edits) {
    std::vector<std::vector<Edit>> fixes;
    for (const Diagnostic& diagnostic : analysis.diagnostics()) {
        for (const Fix& fix : diagnostic.fixes) {
            if (!fix.preferred || fix.edits.empty()) continue;
            const bool taken = std::all_of(fix.edits.begin(), fix.edits.end(), [&edits](const Edit& edit) {
                return std::find(edits.begin(), edits.end(), edit) != edits.end();
            });
            if (taken) fixes.push_back(fix.edits);
        }
    }
    std::sort(fixes.begin(), fixes.end(), [](const std::vector<Edit>& a, const std::vector<Edit>& b) {
        return a.front().range.begin < b.front().range.begin;
    });
    return fixes;
}

}  // namespace vorn::testing
