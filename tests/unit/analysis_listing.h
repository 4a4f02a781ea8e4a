// An analysis written out whole, one line an item, for tests that compare two analyses.
#pragma once

#include <string>

#include "analysis/analysis.h"

namespace vorn {

// Everything an analysis holds but its resume points, which need only be places where it can
// resume, one line an item.
inline std::string listingOf(const Analysis& analysis) {
    std::string all;
    const auto add = [&all](auto... values) {
        ((all += std::to_string(values) + " "), ...);
        all += "\n";
    };
    for (const AnalysedWord& word : analysis.words) {
        all += std::string(analysis.bytesOf(word)) + ": ";
        add(word.range.begin, word.range.end, static_cast<int>(word.role), word.reachable,
            word.cut);
    }
    for (const AnalysedStatement& statement : analysis.statements) {
        all += "statement ";
        add(statement.range.begin, statement.range.end, statement.firstWord, statement.wordCount);
    }
    for (const Finding& finding : analysis.findings) {
        all += std::string(nameOf(finding.code)) + " ";
        // The message of the carriage returns counts them over the whole text.
        if (finding.recipe == Finding::Recipe::carriageReturns) all += analysis.messageOf(finding) + " ";
        add(static_cast<int>(finding.severity), static_cast<int>(finding.recipe),
            finding.unnecessary, finding.range.begin, finding.range.end, finding.detail);
    }
    for (const ToldWithCause& link : analysis.toldWithCause) {
        all += "told ";
        add(link.consequence, link.cause);
    }
    for (const Effect& effect : analysis.effects) {
        all += "effect ";
        add(static_cast<int>(effect.kind), static_cast<int>(effect.statement), effect.status,
            effect.word);
    }
    for (const Analysis::CutWord& cut : analysis.cutWords)
        all += "cut " + std::to_string(cut.begin) + " " + cut.bytes + "\n";
    all += "ends ";
    add(analysis.exitStatus.value_or(-1000), analysis.reachableEnd, analysis.coveredEnd,
        analysis.firstReturn.value_or(static_cast<std::size_t>(-1)));
    return all;
}

// The first line where two such listings differ, with its neighbours, to show where they part.
inline std::string firstDifferenceOf(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    return "one:\n" + a.substr(start, 200) + "\nthe other:\n" + b.substr(start, 200);
}

}  // namespace vorn
