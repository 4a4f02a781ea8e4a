// The watch of vorn-check --watch: inotify on the folders of the files checked.
#include "check/watch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(__linux__)
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vorn::check {

namespace {

// The constructor puts an inotify watch on each folder and stops at the first failure, leaving the
// reason in problem_. waitForChange then polls the one descriptor and reads events until a name
// that concerns the check has appeared and the stream has gone quiet. The signal handler and the
// wait share only this flag, which nothing here resets, so after a signal every later wait returns
// false at once. Elsewhere than on Linux, construction just sets problem_ and a wait returns
// false.
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

}  // namespace

#if defined(__linux__)

namespace {

// How often a wait looks whether a signal came while the check ran, before the wait began.
constexpr int signalLookMilliseconds = 200;

constexpr std::uint32_t changes = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

// How long a save's burst of events may go quiet before the check runs again.
constexpr int quietMilliseconds = 50;

}  // namespace

ChangeWatcher::ChangeWatcher(const std::vector<std::string>& paths) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ < 0) {
        problem_ = std::string("cannot watch: ") + std::strerror(errno);
        return;
    }
    namespace fs = std::filesystem;
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            watchFolder(path, true);
        } else {
            const fs::path file(path);
            names_.push_back(file.filename().string());
            // A bare name such as "a.vorn" has an empty parent path, which inotify could not open,
            // so "." stands in for it.
            watchFolder(file.has_parent_path() ? file.parent_path() : fs::path("."), false);
        }
        if (!problem_.empty()) return;
    }
}

ChangeWatcher::~ChangeWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

void ChangeWatcher::watchFolder(const std::filesystem::path& folder, bool below) {
    // Watching the same folder twice yields the same watch, so two files of one folder do not
    // double its events.
    if (::inotify_add_watch(fd_, folder.c_str(), changes | IN_ONLYDIR) < 0) {
        problem_ = "cannot watch " + folder.string() + ": " + std::strerror(errno);
        return;
    }
    if (!below) return;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error); !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        std::error_code kind;
        // Links to folders are passed over, so a link back to a parent cannot make the recursion
        // endless.
        if (entry->is_directory(kind) && !entry->is_symlink(kind) && !entry->path().filename().string().starts_with('.')) {
            watchFolder(entry->path(), true);
            if (!problem_.empty()) return;
        }
    }
}

// Only the bare name is compared, so a given name matches in any watched folder.
bool ChangeWatcher::concerns(const std::string& name) const {
    return name.ends_with(".vorn") || std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool ChangeWatcher::waitForChange() {
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    while (interrupted == 0) {
        pollfd ready{fd_, POLLIN, 0};
        // Each event read restarts the quiet time: events at 0, 30 and 60 ms end the wait at about
        // 110 ms.
        const int polled = ::poll(&ready, 1, changed ? quietMilliseconds : signalLookMilliseconds);
        if (polled < 0 && errno != EINTR) return false;
        if (polled <= 0) {
            if (changed) return true;  // the burst is over
            continue;
        }
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) continue;  // a signal: looked at above
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && concerns(event->name)) changed = true;
            // Events vary in size, since len counts the name with its null padding: a 16-byte
            // header with len 16 moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;  // Ctrl-C
}

#else

ChangeWatcher::ChangeWatcher(const std::vector<std::string>&) : problem_("--watch is not built for this system") {}
ChangeWatcher::~ChangeWatcher() = default;
void ChangeWatcher::watchFolder(const std::filesystem::path&, bool) {}
bool ChangeWatcher::concerns(const std::string&) const { return false; }
bool ChangeWatcher::waitForChange() { return false; }

#endif

void stopWaitingOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait is interrupted
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vorn::check
