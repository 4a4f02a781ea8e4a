// The server's documents: opening them (and what their files on disk hold that the editor
// hides), the changes of a didChange made in their text, and the analysis made again.
#include "server/workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "analysis/visible.h"
#include "parser/splitter.h"
#include "platform/source_file.h"

namespace vorn {

namespace {

// The columns `bytes` take in `unit`.
std::size_t columnsOf(std::string_view bytes, ColumnUnit unit) { return unit == ColumnUnit::byte ? bytes.size() : utf16Units(bytes); }

// The path of a file: URI, its %XX escapes decoded; empty for any other URI.
std::string pathOf(std::string_view uri) {
    if (!uri.starts_with("file:///")) return {};
    std::string path;
    for (std::size_t i = 7; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            path += static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

// A path as a shell reads it back: as it is when it holds only plain bytes, else in single quotes.
std::string shellWord(std::string_view path) {
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char byte) {
        return std::isalnum(static_cast<unsigned char>(byte)) != 0 || std::string_view("/._-+,:@%").find(byte) != std::string_view::npos;
    });
    if (plain) return std::string(path);
    std::string quoted = "'";
    for (const char byte : path) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
    return quoted + "'";
}

// What the file behind `uri` holds that the editor's `text` lacks: editors open a CRLF file with
// LF line ends shown and drop a byte-order mark, while the run reads the bytes. Empty when the
// two agree, or the file cannot be read.
std::string hiddenBytesOf(std::string_view uri, std::string_view text) {
    constexpr std::size_t largest = 64 << 20;
    const std::string path = pathOf(uri);
    if (path.empty()) return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat info {};
    FileBytes disk;
    const bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          static_cast<std::size_t>(info.st_size) <= largest && disk.readAll(fd) == 0;
    ::close(fd);
    if (!readable) return {};
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    const bool returns = disk.view().find('\r') != std::string_view::npos && text.find('\r') == std::string_view::npos;
    const bool markHidden = disk.view().starts_with(mark) && !text.starts_with(mark);
    if (!returns && !markHidden) return {};
    const std::string what = returns && markHidden ? "CRLF line ends and a byte-order mark, which the editor does not show"
                             : returns             ? "CRLF line ends, which the editor does not show"
                                                   : "a byte-order mark, which the editor does not show";
    return "the file on disk has " + what + ": the run reads them as bytes of its words, and the warnings here, made "
           "from the text the editor shows, do not see them. Run `vorn-check --fix " + shellWord(shownText(path)) + "` to mend the file";
}

}  // namespace

void ChangeBatch::replaceAll(std::string text) {
    edits_.clear();
    owned_ = std::move(text);
    reindex();
}

bool ChangeBatch::replace(LinePosition start, LinePosition end, std::string_view replacement) {
    std::optional<std::size_t> begin = baseOffsetOf(start);
    std::optional<std::size_t> stop = baseOffsetOf(end);
    if (!begin || !stop) {
        settle();
        begin = baseOffsetOf(start);
        stop = baseOffsetOf(end);
    }
    if (*stop < *begin) return false;
    const std::size_t startLine = start.line;
    const std::size_t startColumn = currentColumnOf(startLine, *begin);
    edits_.push_back({{*begin, *stop}, std::string(replacement)});
    // Where the replacement ends, in the lines of the text it makes.
    std::size_t breaks = 0;
    std::size_t lastLine = 0;  // where the replacement's last line starts
    for (std::size_t at = 0; at < replacement.size(); ++at) {
        if (replacement[at] != '\r' && replacement[at] != '\n') continue;
        if (replacement[at] == '\r' && at + 1 < replacement.size() && replacement[at + 1] == '\n') ++at;
        ++breaks;
        lastLine = at + 1;
    }
    const std::string_view tail = replacement.substr(lastLine);
    last_ = Last{startLine + breaks, (breaks == 0 ? startColumn : 0) + columnsOf(tail, unit_), *stop,
                 static_cast<std::ptrdiff_t>(startLine + breaks) - static_cast<std::ptrdiff_t>(lines_->lineOf(*stop))};
    // A carriage return and a line feed that the change brings together are one line end
    // where they were two: the lines are counted again.
    const bool joinsLineEnds = (!replacement.empty() && replacement.back() == '\r' && *stop < base_.size() && base_[*stop] == '\n') ||
                               (*begin > 0 && base_[*begin - 1] == '\r' &&
                                (replacement.empty() ? *stop < base_.size() && base_[*stop] == '\n' : replacement.front() == '\n'));
    if (joinsLineEnds) settle();
    return true;
}

void ChangeBatch::resultInto(std::string& made) {
    if (!edits_.empty()) {
        applyEditsInto(made, base_, edits_);
    } else if (ownsText_) {
        made = std::move(owned_);
    } else {
        made.assign(base_);
    }
}

std::string ChangeBatch::makeIn(std::string& text, TextChange change) const {
    std::string removed(base_.substr(change.begin, change.removed));
    std::string made;
    made.reserve(change.added);
    std::size_t at = change.begin;
    for (const Edit& edit : edits_) {
        made.append(base_.substr(at, edit.range.begin - at)).append(edit.replacement);
        at = edit.range.end;
    }
    // Room to grow by more than one change, so that typing does not move the text to fresh
    // memory at each character.
    const std::size_t size = text.size() - change.removed + change.added;
    if (size > text.capacity()) text.reserve(size + size / 64 + 4096);
    text.replace(change.begin, change.removed, made);
    return removed;
}

std::optional<TextChange> ChangeBatch::knownChange() const {
    if (ownsText_ || edits_.empty()) return std::nullopt;
    const std::size_t begin = edits_.front().range.begin;
    const std::size_t end = edits_.back().range.end;
    std::size_t added = end - begin;  // the stretch the edits span, as each grows or shrinks it
    for (const Edit& edit : edits_) added = added - (edit.range.end - edit.range.begin) + edit.replacement.size();
    return TextChange{begin, end - begin, added};
}

std::optional<std::size_t> ChangeBatch::baseOffsetOf(LinePosition position) const {
    if (!last_) return lines_->offset(position, unit_);
    if (position.line > last_->line) {
        const auto line = static_cast<std::ptrdiff_t>(position.line) - last_->lineShift;
        return lines_->offset({static_cast<std::size_t>(line), position.column}, unit_);
    }
    if (position.line < last_->line || position.column < last_->column) return std::nullopt;
    const LinePosition end = lines_->position(last_->base, unit_);
    return lines_->offset({end.line, end.column + position.column - last_->column}, unit_);
}

std::size_t ChangeBatch::currentColumnOf(std::size_t line, std::size_t offset) const {
    const std::size_t column = lines_->position(offset, unit_).column;
    if (!last_ || line > last_->line) return column;
    return last_->column + column - lines_->position(last_->base, unit_).column;
}

void ChangeBatch::settle() {
    if (edits_.empty()) return;
    std::string made = applyEdits(base_, edits_);
    edits_.clear();
    owned_ = std::move(made);
    reindex();
}

void ChangeBatch::reindex() {
    ownsText_ = true;
    base_ = owned_;
    ownedLines_.emplace(owned_, LineEnds::any);
    lines_ = &*ownedLines_;
    last_.reset();
}

Document::Document(std::string contents) : text_(std::move(contents)), lines_(text_, LineEnds::any) {
    // A resume point about every 4 KiB: each change moves the points after it, and a check of
    // a fix asked for here reads at most a few KiB more.
    analysis_.resumeSpacing = 4096;
    analyse(text_, analysis_);
}

// Changes placed in the text itself are made there, moving only the bytes after them; the
// analysis is made again only from the last place before the change where it can resume, up
// to where it stands as before: a character typed costs about a statement, not the document.
void Document::apply(ChangeBatch& batch) {
    if (const std::optional<TextChange> known = batch.knownChange()) {
        const std::size_t firstRead = firstSplitByte(text_, TextForm::fileContents);
        const std::string removed = batch.makeIn(text_, *known);
        changedInPlace(*known, {removed, firstRead});
        return;
    }
    batch.resultInto(spare_);
    replaceText(spare_);
}

void Document::replaceText(std::string& made) {
    const TextChange change = changeBetween(text_, made);
    reanalyse(made, change, analysis_);
    text_.swap(made);
    analysis_.text = text_;  // a short text moves its bytes with it
    lines_.update(text_, change);
}

void Document::changedInPlace(TextChange change, const TextBefore& before) {
    reanalyse(text_, change, before, analysis_);
    analysis_.text = text_;
    lines_.update(text_, change);
}

Document& Workspace::open(const std::string& uri, std::string text) {
    std::string hidden = hiddenBytesOf(uri, text);
    std::unique_ptr<Document>& document = documents_[uri];
    document = std::make_unique<Document>(std::move(text));
    document->setHiddenBytes(std::move(hidden));
    return *document;
}

Document* Workspace::find(const std::string& uri) {
    const auto found = documents_.find(uri);
    return found == documents_.end() ? nullptr : found->second.get();
}

const Document* Workspace::find(const std::string& uri) const {
    const auto found = documents_.find(uri);
    return found == documents_.end() ? nullptr : found->second.get();
}

std::vector<std::string> Workspace::uris() const {
    std::vector<std::string> all;
    all.reserve(documents_.size());
    for (const auto& entry : documents_) all.push_back(entry.first);
    return all;
}

Edit changedLines(std::string_view before, std::string_view after) {
    std::size_t same = 0;
    const std::size_t shorter = std::min(before.size(), after.size());
    while (same < shorter && before[same] == after[same]) ++same;
    std::size_t sameAtEnd = 0;
    while (sameAtEnd < shorter - same && before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd]) ++sameAtEnd;
    const std::size_t lineFeed = same == 0 ? std::string_view::npos : before.rfind('\n', same - 1);
    const std::size_t begin = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
    std::size_t end = before.size() - sameAtEnd;
    if (end > 0 && before[end - 1] != '\n') {
        const std::size_t nextLine = before.find('\n', end);
        end = nextLine == std::string_view::npos ? before.size() : nextLine + 1;
    }
    const std::size_t kept = before.size() - end;  // shared at the end, whole lines
    return {{begin, end}, std::string(after.substr(begin, after.size() - kept - begin))};
}

}  // namespace vorn
