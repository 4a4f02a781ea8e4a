// Fuzzes the resumed analysis: for any text and any edit of it, the analysis made again from
// the analysis before the edit is the fresh analysis of the edited text, and so after a second
// edit made from its resume points, in the text itself as the server makes it (the analysis
// then views bytes that changed, or were freed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/unit/analysis_listing.h"
#include "analysis/analysis.h"
#include "analysis/resume.h"
#include "parser/splitter.h"

namespace {

// An edit read from the input's head: where, as a share of the text, how many bytes it takes
// out, and the bytes it puts in.
struct EditOfInput {
    std::size_t begin = 0;
    std::size_t removed = 0;
    std::string replacement;
};

EditOfInput editOf(std::string_view& input, std::size_t textSize) {
    EditOfInput edit;
    if (input.size() < 3) return edit;
    const auto share = static_cast<unsigned char>(input[0]);
    const auto removed = static_cast<unsigned char>(input[1]) % 32;
    const auto added =
        std::min<std::size_t>(static_cast<unsigned char>(input[2]) % 16, input.size() - 3);
    edit.begin = textSize * share / 255;
    edit.removed = std::min<std::size_t>(removed, textSize - edit.begin);
    edit.replacement = std::string(input.substr(3, added));
    input.remove_prefix(3 + added);
    return edit;
}

void reanalyseAndCompare(const std::string& before, const EditOfInput& edit,
                         vorn::Analysis& analysis, std::string& edited) {
    edited =
        before.substr(0, edit.begin) + edit.replacement + before.substr(edit.begin + edit.removed);
    vorn::reanalyse(edited, vorn::changeBetween(before, edited), analysis);
    if (vorn::listingOf(analysis) != vorn::listingOf(vorn::analyse(edited))) std::abort();
}

// The same for an edit made in `text` itself, which the analysis views.
void reanalyseInPlaceAndCompare(std::string& text, const EditOfInput& edit, vorn::Analysis& analysis) {
    std::string expected = text.substr(0, edit.begin) + edit.replacement + text.substr(edit.begin + edit.removed);
    const vorn::TextChange change = vorn::changeBetween(text, expected);
    const std::string removed = text.substr(change.begin, change.removed);
    const std::size_t firstRead = vorn::firstSplitByte(text, vorn::TextForm::fileContents);
    text.replace(change.begin, change.removed, expected.substr(change.begin, change.added));
    vorn::reanalyse(text, change, {removed, firstRead}, analysis);
    if (vorn::listingOf(analysis) != vorn::listingOf(vorn::analyse(text))) std::abort();
}

}  // namespace

// The input: a byte for the spacing of resume points, two edits' heads, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return 0;
    const std::size_t spacing = 1 + static_cast<unsigned char>(input[0]) % 64;
    input.remove_prefix(1);
    std::string_view heads = input.substr(0, std::min<std::size_t>(input.size(), 40));
    const std::string text(input.substr(heads.size() < input.size() ? heads.size() : input.size()));
    vorn::Analysis analysis;
    analysis.resumeSpacing = spacing;
    vorn::analyse(text, analysis);
    const EditOfInput first = editOf(heads, text.size());
    std::string once;
    reanalyseAndCompare(text, first, analysis, once);
    const EditOfInput second = editOf(heads, once.size());
    reanalyseInPlaceAndCompare(once, second, analysis);
    return 0;
}
