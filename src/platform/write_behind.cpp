// The write-behind ring: records of a length and the bytes of one write, never split across
// the ring's end. Each side sleeps only when it must, and the producer, which is the faster
// side, then waits until half the ring is free, so that neither wakes the other for each record.
#include "platform/write_behind.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace vorn {

namespace {

constexpr std::uint32_t wrapMarker = 0xffffffff;
constexpr std::uint32_t lengthSize = sizeof(std::uint32_t);
constexpr std::size_t writerStackSize = 256 * 1024;

constexpr std::uint32_t recordSize(std::size_t bytes) {
    return lengthSize + ((static_cast<std::uint32_t>(bytes) + 3) & ~std::uint32_t{3});
}

}  // namespace

bool moreThanOneProcessor() {
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed) > 1;
#endif
    return sysconf(_SC_NPROCESSORS_ONLN) > 1;
}

WriteBehind::WriteBehind(Sink sink, std::size_t capacity) : sink_(sink), capacity_(static_cast<std::uint32_t>(capacity)) {
    ring_.reset(new (std::nothrow) char[capacity]);
    if (!ring_) return;
    // The writer needs little stack: a small one keeps a run's address space small too.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setstacksize(&attributes, writerStackSize);
    running_ = pthread_create(&writer_, &attributes, drainInThread, this) == 0;
    pthread_attr_destroy(&attributes);
}

WriteBehind::~WriteBehind() {
    finish();
    pthread_cond_destroy(&dataAdded_);
    pthread_cond_destroy(&roomFreed_);
    pthread_mutex_destroy(&sleep_);
}

int WriteBehind::write(std::string_view bytes) {
    if (const int failed = failure_.load(std::memory_order_acquire)) return failed;
    if (!running()) return writeInPlace(bytes);
    // A write too large for the ring waits until the writer has made the others and is idle,
    // then goes in place.
    if (bytes.size() > capacity_ / 4) {
        waitForRoom(capacity_);
        if (const int failed = failure_.load(std::memory_order_acquire)) return failed;
        return writeInPlace(bytes);
    }
    const std::uint32_t size = recordSize(bytes.size());
    std::uint32_t offset = ownTail_ & (capacity_ - 1);
    const std::uint32_t toEnd = capacity_ - offset;
    waitForRoom(size <= toEnd ? size : toEnd + size);
    if (size > toEnd) {
        std::memcpy(ring_.get() + offset, &wrapMarker, lengthSize);
        ownTail_ += toEnd;
        offset = 0;
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(ring_.get() + offset, &length, lengthSize);
    std::memcpy(ring_.get() + offset + lengthSize, bytes.data(), bytes.size());
    ownTail_ += size;
    publish(ownTail_);
    return 0;
}

int WriteBehind::writeInPlace(std::string_view bytes) {
    if (sink_(bytes)) return 0;
    failure_.store(errno == 0 ? EIO : errno, std::memory_order_release);
    return failure_.load(std::memory_order_relaxed);
}

void WriteBehind::wake(pthread_cond_t& condition) {
    pthread_mutex_lock(&sleep_);
    pthread_cond_signal(&condition);
    pthread_mutex_unlock(&sleep_);
}

// A sleeper sets its flag and then looks again, and the other side moves its counter and then
// reads the flag, all sequentially consistent: either the sleeper sees the move, or the mover
// sees the flag and takes the lock, which the sleeper holds until it waits.
void WriteBehind::publish(std::uint32_t tail) {
    tail_.store(tail, std::memory_order_seq_cst);
    if (consumerWaiting_.load(std::memory_order_seq_cst)) wake(dataAdded_);
}

void WriteBehind::waitForRoom(std::uint32_t needed) {
    const auto fits = [&] { return ownTail_ - knownHead_ <= capacity_ - needed; };
    if (fits()) return;
    knownHead_ = head_.load(std::memory_order_acquire);
    if (fits()) return;
    // Records need at most half the ring, so a sleeper waits until half of it is free; one
    // that needs the whole ring waits until the writer is idle.
    usedToWake_.store(std::min(capacity_ / 2, capacity_ - needed), std::memory_order_relaxed);
    pthread_mutex_lock(&sleep_);
    producerWaiting_.store(true, std::memory_order_seq_cst);
    for (;;) {
        knownHead_ = head_.load(std::memory_order_seq_cst);
        if (ownTail_ - knownHead_ <= usedToWake_.load(std::memory_order_relaxed)) break;
        pthread_cond_wait(&roomFreed_, &sleep_);
    }
    producerWaiting_.store(false, std::memory_order_relaxed);
    pthread_mutex_unlock(&sleep_);
}

void* WriteBehind::drainInThread(void* self) {
#if defined(__linux__)
    // While threads share one table of open files, every write takes and drops a reference on
    // its file; with a copy of its own the writer's writes take the single-threaded path. The
    // copy holds the same open files, so the writes go where they went, at the same offsets.
    // Where the copy cannot be made, the shared table serves as before.
    unshare(CLONE_FILES);
#endif
    static_cast<WriteBehind*>(self)->drain();
    return nullptr;
}

void WriteBehind::drain() {
    std::uint32_t head = 0;
    for (;;) {
        const std::uint32_t tail = tail_.load(std::memory_order_acquire);
        if (tail == head) {
            if (stopping_.load(std::memory_order_acquire)) {
                if (tail_.load(std::memory_order_acquire) == head) return;
                continue;
            }
            pthread_mutex_lock(&sleep_);
            consumerWaiting_.store(true, std::memory_order_seq_cst);
            while (tail_.load(std::memory_order_seq_cst) == head && !stopping_.load(std::memory_order_seq_cst)) {
                pthread_cond_wait(&dataAdded_, &sleep_);
            }
            consumerWaiting_.store(false, std::memory_order_relaxed);
            pthread_mutex_unlock(&sleep_);
            continue;
        }
        while (head != tail) {
            const char* record = ring_.get() + (head & (capacity_ - 1));
            std::uint32_t length = 0;
            std::memcpy(&length, record, lengthSize);
            if (length == wrapMarker) {
                head += capacity_ - (head & (capacity_ - 1));
                continue;
            }
            // After a failure the rest is dropped, as a run that stopped there would drop it.
            if (failure_.load(std::memory_order_relaxed) == 0 && !sink_({record + lengthSize, length})) {
                failure_.store(errno == 0 ? EIO : errno, std::memory_order_release);
            }
            head += recordSize(length);
            head_.store(head, std::memory_order_seq_cst);
            if (producerWaiting_.load(std::memory_order_seq_cst) &&
                tail_.load(std::memory_order_relaxed) - head <= usedToWake_.load(std::memory_order_relaxed)) {
                wake(roomFreed_);
            }
        }
    }
}

int WriteBehind::finish() {
    if (running()) {
        stopping_.store(true, std::memory_order_seq_cst);
        if (consumerWaiting_.load(std::memory_order_seq_cst)) wake(dataAdded_);
        pthread_join(writer_, nullptr);
        running_ = false;
    }
    return failure_.load(std::memory_order_acquire);
}

}  // namespace vorn
