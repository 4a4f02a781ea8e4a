// The documents an editor has open, each with its text, its lines and its analysis, and the
// changes it sends, as positions and text: the server's store, which knows nothing of JSON.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/positions.h"
#include "analysis/resume.h"
#include "analysis/text_change.h"

namespace vorn {

// The changes of one didChange, each in the positions of the text the one before left. While
// they come in the order of the text, each after the one before, they are placed in the lines
// of the text they started from and made together at the end, so that many cost the text once;
// a change before the last one, or a whole text, makes those so far and indexes the text again.
class ChangeBatch {
public:
    ChangeBatch(std::string_view text, const LineIndex& lines, ColumnUnit unit) : base_(text), lines_(&lines), unit_(unit) {}

    void replaceAll(std::string text);

    // Replaces [start, end); false when the range ends before it starts.
    bool replace(LinePosition start, LinePosition end, std::string_view replacement);

    // The text the changes make, in `made`'s memory; the lines of it are not indexed here,
    // which the document does by the change alone.
    void resultInto(std::string& made);

    // Makes the changes in `text`, the document's own text they were all placed in: only the
    // bytes after them move. Gives the bytes they took out.
    std::string makeIn(std::string& text, TextChange change) const;

    // Where the text the changes make differs from the document's, where that is known without
    // comparing them: the changes all placed in the document's own text.
    std::optional<TextChange> knownChange() const;

private:
    // Where the last change's replacement ends: its line and column in the text it makes, and
    // its end in the text the changes start from; and how far later lines moved.
    struct Last {
        std::size_t line;
        std::size_t column;
        std::size_t base;
        std::ptrdiff_t lineShift;
    };

    // The offset in the text the changes start from of a position in the text they make so
    // far; nullopt when it lies before the last change's end.
    std::optional<std::size_t> baseOffsetOf(LinePosition position) const;

    // The column, in the text made so far, of `offset` of the base text on line `line`.
    std::size_t currentColumnOf(std::size_t line, std::size_t offset) const;

    // Makes the changes so far; the text they make is the base of those after.
    void settle();

    void reindex();

    std::string_view base_;
    std::string owned_;
    bool ownsText_ = false;  // whether the base is owned_, or still the document's text
    std::optional<LineIndex> ownedLines_;
    const LineIndex* lines_;
    ColumnUnit unit_;
    std::vector<Edit> edits_;  // in the base text's offsets, in order
    std::optional<Last> last_;
};

// An open document. Its analysis views its text.
class Document {
public:
    explicit Document(std::string contents);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& text() const { return text_; }
    const Analysis& analysis() const { return analysis_; }
    const LineIndex& lines() const { return lines_; }
    // What the file on disk holds that the editor's text lacks (CR bytes, a byte-order mark),
    // told of when the document opened; empty when they agree.
    const std::string& hiddenBytes() const { return hiddenBytes_; }
    void setHiddenBytes(std::string told) { hiddenBytes_ = std::move(told); }

    // Makes the batch's changes, placed in this text, and analyses again what they change.
    void apply(ChangeBatch& batch);

private:
    void replaceText(std::string& made);
    void changedInPlace(TextChange change, const TextBefore& before);

    std::string text_;
    Analysis analysis_;
    LineIndex lines_;
    std::string hiddenBytes_;
    // The memory of the text before the last change made whole, which the next such change
    // reuses: fresh memory for a large document costs more than making its text.
    std::string spare_;
};

// The open documents, by URI.
class Workspace {
public:
    // Opens the document at `uri` with the editor's `text`, in place of one open there; tells
    // what the file on disk holds that the text lacks.
    Document& open(const std::string& uri, std::string text);
    void close(const std::string& uri) { documents_.erase(uri); }
    Document* find(const std::string& uri);
    const Document* find(const std::string& uri) const;
    // The URIs of the open documents, in order.
    std::vector<std::string> uris() const;

private:
    std::map<std::string, std::unique_ptr<Document>> documents_;
};

// The one edit that makes `after` of `before`: the whole lines between what the two share at
// their start and at their end.
Edit changedLines(std::string_view before, std::string_view after);

}  // namespace vorn
