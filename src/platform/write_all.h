// Writing all of a buffer to a descriptor, again where a signal cut a write short: the one loop
// that the run's console, the checker's rewrite and the server's output share.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace vorn {

// Writes `bytes` through `writeSome(rest, done)`, a write (or pwrite) of the `rest` not yet
// written after `done` bytes, which gives what a write gives. True when all went; false with
// errno set (EIO where a write took nothing).
template <class WriteSome>
bool writeAll(std::string_view bytes, WriteSome writeSome) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = writeSome(bytes.substr(done), done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace vorn
