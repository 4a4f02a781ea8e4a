// Fixing a file in place, with a backup beside it while the new text is written; finding the
// backups that fixes cut short left.
#include "check/rewrite.h"

#include "platform/write_all.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::check {

namespace {

std::string reasonOf(int error) { return std::strerror(error); }

bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
    return writeAll(bytes, [fd, offset](std::string_view rest, std::size_t done) {
        return ::pwrite(fd, rest.data(), rest.size(), offset + static_cast<off_t>(done));
    });
}

// `bytes` made the whole content of `fd`, and on the disk.
int replaceContent(int fd, std::string_view bytes) {
    if (!writeAllAt(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) return errno;
    return 0;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isStandardInput(std::string_view path) {
    return path == "/dev/stdin" || path.starts_with("/dev/fd/") || path.starts_with("/proc/");
}

// The path of the file itself, its symbolic links followed one by one; or why there is none
// to fix. A link into /proc or /dev/fd names whatever standard input or a descriptor is.
struct Target {
    std::string path;     // the file itself, where there is one
    std::string problem;  // else why there is none
};

Target targetOf(const std::string& path) {
    const auto none = [](std::string why) { return Target{{}, std::move(why)}; };
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (isStandardInput(target)) return none("--fix rewrites files, not standard input");
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) return none(reasonOf(errno));
        if (!S_ISLNK(info.st_mode)) return Target{target, {}};
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return none(reasonOf(length < 0 ? errno : ENAMETOOLONG));
        const std::string points(link.data(), static_cast<std::size_t>(length));
        // A relative link in the working folder names what it names from there.
        target = points.starts_with('/') || target.find('/') == std::string::npos ? points : folderOf(target) + "/" + points;
    }
    return none(reasonOf(ELOOP));
}

// When a file's bytes and its status last changed (macOS names the fields otherwise).
#if defined(__APPLE__)
const struct timespec& modifiedAt(const struct stat& info) { return info.st_mtimespec; }
const struct timespec& statusChangedAt(const struct stat& info) { return info.st_ctimespec; }
#else
const struct timespec& modifiedAt(const struct stat& info) { return info.st_mtim; }
const struct timespec& statusChangedAt(const struct stat& info) { return info.st_ctim; }
#endif
bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTime(modifiedAt(a), modifiedAt(b)) && sameTime(statusChangedAt(a), statusChangedAt(b));
}

// Holds back the signals that end a process while it lives: the write they would cut short
// completes first, and its backup is removed; then they arrive.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

// A backup's name: "." and the file's name, then ".vorn-check-" and six random letters or
// digits; while it is written, ".part" after that. A backup is renamed from its .part name once
// it is written whole and on the disk, before a byte of its file changes: the rename is what
// marks it whole, so that a kill or a crash during its own write leaves a .part behind, one
// during the file's write a backup without it. Before its lock it bears ".open" in place of
// ".part", a name no check looks for.
constexpr std::string_view backupMark = ".vorn-check-";
constexpr std::string_view partEnd = ".part";
// The name a backup has for the moment between its making and its lock, which no check looks for.
constexpr std::string_view openingEnd = ".open";
static_assert(openingEnd.size() == partEnd.size());
constexpr std::size_t randomLength = 6;

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part of a file's name that its backups' names hold: the whole name, or as much of it as
// lets the longest backup name fit in NAME_MAX, cut before a UTF-8 character. The backups of
// two long names alike in their first 231 bytes are told for both.
std::string stemOf(const std::string& name) {
    constexpr std::size_t room = NAME_MAX - 1 - backupMark.size() - randomLength - partEnd.size();
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// The path in the folder of `target` that a name in that folder has.
std::string besideOf(const std::string& target, const std::string& name) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? name : target.substr(0, slash + 1) + name;
}

// Whether `name` is a backup's, of a file whose name has this stem; and if so, whether whole.
std::optional<bool> backupWholeness(std::string_view name, const std::string& stem) {
    std::string start(1, '.');
    start.append(stem).append(backupMark);
    if (!name.starts_with(start)) return std::nullopt;
    name.remove_prefix(start.size());
    if (name.size() < randomLength) return std::nullopt;
    for (const char c : name.substr(0, randomLength)) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    }
    name.remove_prefix(randomLength);
    if (name.empty()) return true;
    if (name == partEnd) return false;
    return std::nullopt;
}

// The name a backup of `target` has while it is written, its random letters still XXXXXX.
std::string partNameFor(const std::string& target) {
    std::string name(1, '.');
    name.append(stemOf(baseOf(target))).append(backupMark).append(randomLength, 'X').append(partEnd);
    return name;
}

// Makes room on the disk for `size` bytes of the file; gives 0 or the errno, EOPNOTSUPP where
// the system cannot (macOS and OpenBSD have no posix_fallocate: a full disk is then met during
// the write, which puts the old text back).
int reserveRoom(int fd, std::size_t size) {
#if defined(__APPLE__) || defined(__OpenBSD__)
    (void)fd;
    (void)size;
    return EOPNOTSUPP;
#else
    return ::posix_fallocate(fd, 0, static_cast<off_t>(size));
#endif
}

// Renames `from` to `to` unless `to` is there; gives 0 or the errno. Where the file system
// cannot refuse within the rename, `to` is looked for first: the names are random, and a
// rename replaces a link itself, never the file it leads to.
int renameUnlessThere(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Flushes a folder's names to the disk; where a file system cannot, its names go as it can.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A file beside the one fixed that holds its old text, on the disk, until it is removed. It
// is locked while it lives, so that a check at the same time knows it for a live fix's.
class Backup {
public:
    // Made under its opening name, locked, and only then given its .part name: a check at the
    // same time never finds a live fix's backup unlocked, which it would tell as one a fix cut
    // short left.
    explicit Backup(const std::string& target) {
        const std::string part = besideOf(target, partNameFor(target));
        std::string opening = part.substr(0, part.size() - partEnd.size()).append(openingEnd);
        fd_ = ::mkostemps(opening.data(), static_cast<int>(openingEnd.size()), O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        ::flock(fd_, LOCK_EX);  // no lock (a file system without them) only makes it told
        name_ = opening.substr(0, opening.size() - openingEnd.size()).append(partEnd);
        if (const int error = renameUnlessThere(opening, name_); error != 0) {
            ::unlink(opening.c_str());
            ::close(fd_);
            fd_ = -1;
            error_ = error;
        }
    }
    ~Backup() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 && !kept_) ::unlink(name_.c_str());
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // Writes `bytes`, waits for the disk, and marks the backup whole; gives 0 or the errno.
    int hold(std::string_view bytes) {
        if (error_ == 0) error_ = replaceContent(fd_, bytes);
        if (error_ == 0) error_ = markWhole();
        return error_;
    }
    void keep() { kept_ = true; }
    const std::string& name() const { return name_; }

private:
    int markWhole() {
        const std::string whole = name_.substr(0, name_.size() - partEnd.size());
        if (const int error = renameUnlessThere(name_, whole); error != 0) return error;
        name_ = whole;
        syncFolder(folderOf(name_));
        return 0;
    }

    std::string name_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};

// The bytes of the regular file at `path`, or the errno of why not; with `locked`, ENOLCK
// where a live fix locks it.
std::variant<FileBytes, int> bytesAt(const std::string& path, bool locked) {
    using Result = std::variant<FileBytes, int>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Result(std::in_place_index<1>, errno);
    struct stat info {};
    FileBytes bytes;
    int error = ::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
    if (error == 0 && locked && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) error = ENOLCK;
    if (error == 0) error = bytes.readAll(fd);
    ::close(fd);
    if (error != 0) return Result(std::in_place_index<1>, error);
    return Result(std::in_place_index<0>, std::move(bytes));
}

// What a file holds next to the bytes of a backup left beside it.
LeftBackup::FileHolds fileHolds(std::string_view file, std::string_view backup, bool whole,
                                const std::function<std::string(std::string_view)>& fixed) {
    if (whole ? file == backup : file.starts_with(backup)) return LeftBackup::FileHolds::backedUpText;
    if (whole && file == fixed(backup)) return LeftBackup::FileHolds::fixedText;
    return LeftBackup::FileHolds::otherText;
}

}  // namespace

const std::vector<std::string>& LeftBackupFinder::candidatesIn(const std::string& folder) {
    const auto known = candidates_.find(folder);
    if (known != candidates_.end()) return known->second;
    std::vector<std::string>& names = candidates_[folder];
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::string_view(entry->d_name).find(backupMark) != std::string_view::npos) names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<LeftBackup> LeftBackupFinder::beside(const std::string& path, const std::function<std::string(std::string_view)>& fixed) {
    std::vector<LeftBackup> found;
    if (path == "-") return found;
    Target named = targetOf(path);
    if (!named.problem.empty()) return found;
    const std::string target = std::move(named.path);
    const std::string stem = stemOf(baseOf(target));
    std::optional<std::variant<FileBytes, int>> file;  // read once a backup is found
    for (const std::string& name : candidatesIn(folderOf(target))) {
        const std::optional<bool> whole = backupWholeness(name, stem);
        if (!whole) continue;
        LeftBackup backup{besideOf(target, name), *whole, LeftBackup::FileHolds::otherText, {}};
        const std::variant<FileBytes, int> held = bytesAt(backup.path, true);
        if (held.index() == 1 && std::get<1>(held) == ENOLCK) continue;  // a fix at work
        if (!file) file = bytesAt(target, false);
        if (held.index() == 1) {
            backup.unread = reasonOf(std::get<1>(held));
        } else if (file->index() == 0) {
            backup.file = fileHolds(std::get<0>(*file).view(), std::get<0>(held).view(), *whole, fixed);
        }
        found.push_back(std::move(backup));
    }
    return found;
}

std::string describe(const LeftBackup& backup) {
    if (!backup.unread.empty()) return backup.path + ": it cannot be read: " + backup.unread;
    const std::string holds = backup.path + ": it holds the text before the fix, ";
    if (!backup.whole) {
        return holds + "cut short; the file holds " +
               (backup.file == LeftBackup::FileHolds::backedUpText ? "that text whole" : "other text: it changed since");
    }
    switch (backup.file) {
        case LeftBackup::FileHolds::backedUpText: return holds + "whole; the file holds that text too";
        case LeftBackup::FileHolds::fixedText: return holds + "whole; the file holds the fixed text";
        case LeftBackup::FileHolds::otherText: break;
    }
    return holds + "whole; the file holds neither it nor the fixed text: its write was cut short, or it changed since";
}


std::variant<FixableFile, std::string> FixableFile::open(const std::string& path) {
    using Result = std::variant<FixableFile, std::string>;
    Target found = targetOf(path);
    if (!found.problem.empty()) return Result(std::in_place_index<1>, std::move(found.problem));
    std::string target = std::move(found.path);
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return Result(std::in_place_index<1>, reasonOf(errno));
    // Decided before it is opened: opening a FIFO or a device can block or act.
    if (!S_ISREG(info.st_mode)) return Result(std::in_place_index<1>, "not a regular file");
    // Root may write any file, but one with no write permission is read-only by intent.
    if ((info.st_mode & 0222) == 0) return Result(std::in_place_index<1>, "the file is read-only");
    if (::access(target.c_str(), W_OK) != 0) return Result(std::in_place_index<1>, reasonOf(errno));
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Result(std::in_place_index<1>, reasonOf(errno));
    FixableFile file(fd, std::move(target));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return Result(std::in_place_index<1>, reasonOf(errno));
    if (!S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
        return Result(std::in_place_index<1>, "it was replaced while it was opened");
    }
    file.read_ = opened;
    if (const int error = file.bytes_.readAll(fd); error != 0) return Result(std::in_place_index<1>, reasonOf(error));
    if (static_cast<off_t>(file.bytes_.view().size()) != opened.st_size || !file.unchanged()) {
        return Result(std::in_place_index<1>, "it changed while it was read; it is left as it is");
    }
    return Result(std::in_place_index<0>, std::move(file));
}

FixableFile::FixableFile(FixableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), target_(std::move(other.target_)), read_(other.read_), bytes_(std::move(other.bytes_)) {}

FixableFile::~FixableFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Whether the file is as it was read, and its path still names it.
bool FixableFile::unchanged() const {
    struct stat now {};
    struct stat named {};
    return ::fstat(fd_, &now) == 0 && sameFile(now, read_) && ::stat(target_.c_str(), &named) == 0 &&
           named.st_dev == read_.st_dev && named.st_ino == read_.st_ino;
}

std::string FixableFile::write(std::string_view fixed) {
    const SignalsHeld held;
    const std::string_view old = bytes_.view();
    constexpr std::string_view changed = "it changed while it was checked; it is left as the other writer made it";
    if (!unchanged()) return std::string(changed);
    Backup backup(target_);
    if (const int error = backup.hold(old); error != 0) return "cannot keep its old text beside it: " + reasonOf(error);
    if (!unchanged()) return std::string(changed);
    // Room for a longer text is found before a byte changes: a full disk then refuses it whole.
    if (fixed.size() > old.size()) {
        const int error = reserveRoom(fd_, fixed.size());
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return reasonOf(error);
    }
    if (const int error = replaceContent(fd_, fixed); error != 0) {
        if (replaceContent(fd_, old) == 0) return reasonOf(error);
        backup.keep();
        return reasonOf(error) + "; its old text is in " + backup.name();
    }
    return {};
}

}  // namespace vorn::check
