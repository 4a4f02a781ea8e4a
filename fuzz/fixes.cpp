// Fuzzes the fixes: for any text, every evident fix made alone, the fixed text as a whole and
// the text fixed in small pieces bring no error or warning of a code beyond what the text had;
// each pass of fixes keeps what the run does but in the statements the fixes mend; fixing the
// fixed text changes nothing; the shown form of any text holds no control byte; each
// consequence told with a cause is linked to one of its causes; and the analysis in parts,
// however small, tells what the whole one tells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/traps.h"
#include "../tests/unit/run_effects.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// Errors and warnings of each code, a word's tabs outside literals and the line ends that join
// its pieces, and a text's carriage returns and marks, counted one by one: what a fix must not
// add.
std::map<vorn::Code, std::size_t> countsOf(const vorn::Analysis& analysis) {
    std::map<vorn::Code, std::size_t> counts;
    for (const vorn::Finding& finding : analysis.findings) {
        if (finding.severity == vorn::Severity::hint) continue;
        std::size_t count = 1;
        if (finding.code == vorn::Code::carriageReturn) count = finding.detail;
        if (finding.code == vorn::Code::byteOrderMark) count = (finding.range.end - finding.range.begin) / 3;
        if (finding.code == vorn::Code::tabInWord || finding.code == vorn::Code::joinedWords) {
            vorn::WordTraps traps;
            vorn::scanWord(analysis.text, analysis.words[finding.detail].range, traps);
            count = finding.code == vorn::Code::joinedWords ? traps.joins.size() : traps.tabs.size() + traps.shieldedTabs.size();
        }
        counts[finding.code] += count;
    }
    return counts;
}

bool noneGrown(const std::map<vorn::Code, std::size_t>& before, const std::map<vorn::Code, std::size_t>& after) {
    for (const auto& [code, count] : after) {
        const auto had = before.find(code);
        if (count > (had == before.end() ? 0 : had->second)) return false;
    }
    return true;
}

bool visible(std::string_view shown) {
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const auto byte = static_cast<unsigned char>(shown[at]);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (byte == 0xC2 && at + 1 < shown.size() && static_cast<unsigned char>(shown[at + 1]) < 0xA0) return false;  // C1
    }
    return true;
}

bool same(const vorn::Diagnostic& a, const vorn::Diagnostic& b) {
    const auto sameFix = [](const vorn::Fix& x, const vorn::Fix& y) { return x.title == y.title && x.edits == y.edits && x.preferred == y.preferred; };
    const auto sameRelated = [](const vorn::RelatedFinding& x, const vorn::RelatedFinding& y) {
        return x.code == y.code && x.severity == y.severity && x.range == y.range && x.message == y.message;
    };
    return a.code == b.code && a.severity == b.severity && a.range == b.range && a.message == b.message &&
           a.unnecessary == b.unnecessary && a.fixes.size() == b.fixes.size() &&
           std::equal(a.fixes.begin(), a.fixes.end(), b.fixes.begin(), sameFix) && a.related.size() == b.related.size() &&
           std::equal(a.related.begin(), a.related.end(), b.related.begin(), sameRelated);
}

// Every diagnostic an analysis shows, in order.
void addShown(const vorn::Analysis& analysis, std::vector<vorn::Diagnostic>& shown) {
    for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
        if (analysis.showsAlone(i)) shown.push_back(analysis.diagnosticOf(analysis.findings[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vorn::Analysis analysis = vorn::analyse(text);
    const std::map<vorn::Code, std::size_t> had = countsOf(analysis);
    // Each link of a consequence to its cause pairs codes of the table, on ranges that meet, in
    // the order of both.
    for (std::size_t i = 0; i < analysis.toldWithCause.size(); ++i) {
        const vorn::ToldWithCause& told = analysis.toldWithCause[i];
        const vorn::Finding& consequence = analysis.findings.at(told.consequence);
        const vorn::Finding& cause = analysis.findings.at(told.cause);
        require(vorn::isConsequenceOf(consequence.code, cause.code));
        require(cause.range.begin < consequence.range.end && consequence.range.begin < cause.range.end);
        if (i > 0) require(analysis.toldWithCause[i - 1].consequence < told.consequence && analysis.toldWithCause[i - 1].cause <= told.cause);
    }
    for (const vorn::Finding& finding : analysis.findings) {
        const vorn::Diagnostic diagnostic = analysis.diagnosticOf(finding);
        require(visible(diagnostic.message));
        for (const vorn::RelatedFinding& related : diagnostic.related) require(visible(related.message));
        for (const vorn::Fix& fix : diagnostic.fixes) {
            if (!fix.preferred) continue;
            const std::string fixed = vorn::applyEdits(text, fix.edits);
            require(noneGrown(had, countsOf(vorn::analyse(fixed))));
        }
    }
    std::vector<vorn::Diagnostic> whole;
    addShown(analysis, whole);
    for (const std::size_t wordsPerPart : {1, 3}) {
        std::vector<vorn::Diagnostic> inParts;
        vorn::analyseInParts(text, [&inParts](const vorn::Analysis& part) { addShown(part, inParts); }, wordsPerPart);
        require(inParts.size() == whole.size() && std::equal(inParts.begin(), inParts.end(), whole.begin(), same));
    }
    // Each pass of fixes keeps what the run does outside the statements its fixes touch, and in
    // those of a fix apart from the others does what that fix alone does.
    std::string passed = text;
    for (int pass = 0; pass < 4; ++pass) {
        const vorn::Analysis before = vorn::analyse(passed);
        const std::vector<vorn::Edit> edits = vorn::preferredEdits(before);
        if (edits.empty()) break;
        std::string next = vorn::applyEdits(passed, edits);
        const vorn::Analysis after = vorn::analyse(next);
        require(vorn::testing::runDifference(before, after, vorn::testing::fixesOfPass(before, edits)).empty());
        passed = std::move(next);
    }
    const std::string fixed = vorn::fixedText(text);
    require(noneGrown(had, countsOf(vorn::analyse(fixed))));
    require(vorn::fixedText(fixed) == fixed);
    // Fixed in pieces of a statement or a few, as a long text is: no new finding either.
    for (const std::size_t bytes : {1, 24}) {
        require(noneGrown(had, countsOf(vorn::analyse(vorn::fixedText(text, nullptr, {0, bytes})))));
    }
    require(visible(vorn::shownText(text)));
    for (const vorn::Effect& effect : analysis.effects) require(visible(vorn::hintOf(analysis, effect)));
    return 0;
}
