// Fixing a file in place, as an editor saves it: the file that a path names, through its
// symbolic links, keeps its inode and so its hard links, owner, group, mode and attributes.
// A backup of the old text stands beside it until the new text is written whole, and a file
// that another writer changed meanwhile is left as that writer made it.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>

#include "platform/source_file.h"

namespace vorn::check {

class FixableFile {
public:
    // Opens the file `path` names to be fixed, and reads it. Refused, with the reason, when it
    // is standard input, is no regular file (a FIFO, a device, a socket, a folder), has no
    // write permission, or cannot be opened or read; nothing is touched then.
    static std::variant<FixableFile, std::string> open(const std::string& path);

    FixableFile(FixableFile&& other) noexcept;
    FixableFile& operator=(FixableFile&&) = delete;
    FixableFile(const FixableFile&) = delete;
    FixableFile& operator=(const FixableFile&) = delete;
    ~FixableFile();

    std::string_view text() const { return bytes_.view(); }

    // Writes `fixed` in the file's place; gives an empty string, or why it did not. Then the
    // file holds its old text whole, as it does after a crash at any moment while a backup
    // named .vorn-check-XXXXXX beside it holds the text the file had. Interrupting signals
    // wait until the write is complete.
    std::string write(std::string_view fixed);

private:
    FixableFile(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
    bool unchanged() const;

    int fd_ = -1;
    std::string target_;  // the path of the file itself, its links followed
    struct stat read_ {};  // the file as it was when it was read
    FileBytes bytes_;
};

}  // namespace vorn::check
