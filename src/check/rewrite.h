// Fixing a file in place, as an editor saves it: the file that a path names, through its
// symbolic links, keeps its inode and so its hard links, owner, group, mode and attributes.
// A backup of the old text stands beside it until the new text is written whole, and a file
// that another writer changed meanwhile is left as that writer made it. A backup that a fix
// cut short by a kill or a crash left behind is found again beside its file, and told.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>
#include <vector>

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
    // named .NAME.vorn-check-XXXXXX beside it (NAME the file's) holds the text the file had.
    // Interrupting signals wait until the write is complete.
    std::string write(std::string_view fixed);

private:
    FixableFile(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
    bool unchanged() const;

    int fd_ = -1;
    std::string target_;  // the path of the file itself, its links followed
    struct stat read_ {};  // the file as it was when it was read
    FileBytes bytes_;
};

// A backup that a fix which did not end left beside a file.
struct LeftBackup {
    // What the file holds now, next to the backup's bytes.
    enum class FileHolds {
        backedUpText,  // the backup's bytes (those a backup cut short holds, and more)
        fixedText,     // the fix of a whole backup's bytes
        otherText,     // neither: the file's own write was cut short, or it changed since
    };
    std::string path;    // beside the file, as the file's path names its folder
    bool whole = false;  // written in full, and on the disk, before the file was touched
    FileHolds file = FileHolds::otherText;
    std::string unread;  // why it cannot be read, or empty
};

// Finds the backups left beside files, each folder listed once: a run over a folder of many
// files reads its names once, not once for each file.
class LeftBackupFinder {
public:
    // The backups left beside the file that `path` names, its links followed, in the order of
    // their names; none for standard input or a folder that cannot be read. `fixed` makes the
    // fix of a text, to know the fixed text again. A backup that a live fix holds is no leftover.
    std::vector<LeftBackup> beside(const std::string& path, const std::function<std::string(std::string_view)>& fixed);

private:
    const std::vector<std::string>& candidatesIn(const std::string& folder);

    std::map<std::string, std::vector<std::string>> candidates_;  // by folder: the names like a backup's
};

// What a left backup holds and what its file holds, as the checker tells it:
// "PATH: it holds the text before the fix, whole; the file holds the fixed text".
std::string describe(const LeftBackup& backup);

}  // namespace vorn::check
