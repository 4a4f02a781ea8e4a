// Rewriting a file in place through a temporary file and a rename.
#include "check/rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorn::check {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int rewriteFile(const std::string& path, std::string_view contents) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    // The temporary file stands in the same folder, so that the rename stays on one file system.
    std::string pattern = path + ".vorn-check-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    int error = 0;
    if (!writeAll(fd, contents) || ::fchmod(fd, info.st_mode & 07777) != 0 || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(name.data());
    return error;
}

}  // namespace vorn::check
