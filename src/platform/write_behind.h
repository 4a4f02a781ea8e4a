// Write-behind: a second thread makes a sequence of writes in order, each with exactly the
// bytes it was handed, while the thread that hands them goes on. Behind a seam of its own so
// that builds without threads (WebAssembly) simply write in place. POSIX threads rather than
// std::thread or atomic waits, whose exceptions would add start-up work to every run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <pthread.h>

namespace vorn {

// Whether this process may run on more than one processor: with one, a writer thread only
// takes turns with the run, and costs more than it saves.
bool moreThanOneProcessor();

class WriteBehind {
public:
    // Makes one write of all of `bytes`; false with errno set when it failed.
    using Sink = bool (*)(std::string_view bytes);

    // Bytes of writes held at once (a power of two); a write larger than a quarter of it waits
    // until the others are made, and is then made in place.
    static constexpr std::size_t defaultCapacity = std::size_t{1} << 20;

    // Starts the writing thread. A WriteBehind that could not start one (no threads, no
    // memory) reports !running() and makes every write in place. On Linux the thread keeps a
    // copy of the table of open files as it is at the start: a sink writes to files opened
    // before the WriteBehind.
    explicit WriteBehind(Sink sink, std::size_t capacity = defaultCapacity);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    bool running() const { return running_; }

    // Queues one write: 0, or the errno of a write that failed (this one or an earlier one),
    // after which nothing more is written.
    int write(std::string_view bytes);

    // Waits for every queued write and stops the thread: the errno of the first failed
    // write, or 0. Later writes are made in place.
    int finish();

private:
    static void* drainInThread(void* self);
    void drain();
    void wake(pthread_cond_t& condition);
    void waitForRoom(std::uint32_t needed);
    int writeInPlace(std::string_view bytes);
    void publish(std::uint32_t tail);

    Sink sink_;
    std::uint32_t capacity_;  // a power of two
    std::unique_ptr<char[]> ring_;
    std::atomic<int> failure_{0};
    // Free-running byte counters; the ring holds [head, tail). Each on its own cache line.
    alignas(64) std::atomic<std::uint32_t> head_{0};
    std::atomic<bool> producerWaiting_{false};
    std::atomic<std::uint32_t> usedToWake_{0};  // the sleeping producer's wish
    alignas(64) std::atomic<std::uint32_t> tail_{0};
    std::atomic<bool> consumerWaiting_{false};
    std::atomic<bool> stopping_{false};
    // Only for sleeping, which is rare: the ring itself is lock-free.
    alignas(64) pthread_mutex_t sleep_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t roomFreed_ = PTHREAD_COND_INITIALIZER;
    pthread_cond_t dataAdded_ = PTHREAD_COND_INITIALIZER;
    alignas(64) std::uint32_t knownHead_ = 0;  // the producer's last look at head_
    std::uint32_t ownTail_ = 0;
    pthread_t writer_{};
    bool running_ = false;
};

}  // namespace vorn
