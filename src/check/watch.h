// Waiting for a change of the files vorn-check --watch checks: the folders that hold them are
// watched (inotify), so that an editor's save by a rename is seen as well as a write in place.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::check {

class ChangeWatcher {
public:
    // Watches the folders of `paths`: each file's folder, and each folder with the folders under
    // it (hidden ones passed over, as the check passes them over).
    explicit ChangeWatcher(const std::vector<std::string>& paths);
    ~ChangeWatcher();
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    // Why watching cannot be done (empty when it can): no inotify, or a folder not to be watched.
    const std::string& problem() const { return problem_; }

    // Waits for a .vorn file or a given file in the watched folders to be written, made, moved
    // or removed, then for the burst of changes a save makes to end. False when a signal ended
    // the wait (Ctrl-C), or the watch failed.
    bool waitForChange();

private:
    void watchFolder(const std::filesystem::path& folder, bool below);
    bool concerns(const std::string& name) const;

    int fd_ = -1;
    std::vector<std::string> names_;  // the file names given, which may not end in .vorn
    std::string problem_;
};

// Makes SIGINT and SIGTERM end a wait rather than the process: the watch ends with status 0.
void stopWaitingOnInterrupt();

}  // namespace vorn::check
