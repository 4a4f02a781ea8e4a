// Fixing a file in place, with a backup beside it while the new text is written.
#include "check/rewrite.h"

#include "platform/write_all.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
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
std::variant<std::string, std::string> targetOf(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (isStandardInput(target)) return std::variant<std::string, std::string>(std::in_place_index<1>, "--fix rewrites files, not standard input");
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) return std::variant<std::string, std::string>(std::in_place_index<1>, reasonOf(errno));
        if (!S_ISLNK(info.st_mode)) return std::variant<std::string, std::string>(std::in_place_index<0>, target);
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return std::variant<std::string, std::string>(std::in_place_index<1>, reasonOf(length < 0 ? errno : ENAMETOOLONG));
        }
        const std::string points(link.data(), static_cast<std::size_t>(length));
        target = points.starts_with('/') ? points : folderOf(target) + "/" + points;
    }
    return std::variant<std::string, std::string>(std::in_place_index<1>, reasonOf(ELOOP));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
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

// A file beside the one fixed that holds its old text, on the disk, until it is removed.
class Backup {
public:
    explicit Backup(const std::string& folder) : name_(folder + "/.vorn-check-XXXXXX") {
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) error_ = errno;
    }
    ~Backup() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 && !kept_) ::unlink(name_.c_str());
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // Writes `bytes` and waits for the disk; gives 0 or the errno.
    int hold(std::string_view bytes) {
        if (error_ == 0) error_ = replaceContent(fd_, bytes);
        return error_;
    }
    void keep() { kept_ = true; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};

}  // namespace

std::variant<FixableFile, std::string> FixableFile::open(const std::string& path) {
    using Result = std::variant<FixableFile, std::string>;
    std::variant<std::string, std::string> found = targetOf(path);
    if (found.index() == 1) return Result(std::in_place_index<1>, std::get<1>(found));
    std::string target = std::move(std::get<0>(found));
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
    Backup backup(folderOf(target_));
    if (const int error = backup.hold(old); error != 0) return "cannot keep its old text beside it: " + reasonOf(error);
    if (!unchanged()) return std::string(changed);
    // Room for a longer text is found before a byte changes: a full disk then refuses it whole.
    if (fixed.size() > old.size()) {
        const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(fixed.size()));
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
