// The write-behind ring: records of a length and the bytes of one write, never split across
// the ring's end. Each side sleeps only when it must, and the producer, which is the faster
// side, then waits until half the ring is free, so that neither wakes the other for each record.
#include "platform/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace vorn {

namespace {

constexpr std::uint32_t wrapMarker = 0xffffffff;
constexpr std::uint32_t lengthSize = sizeof(std::uint32_t);

constexpr std::uint32_t recordSize(std::size_t bytes) {
    return lengthSize + ((static_cast<std::uint32_t>(bytes) + 3) & ~std::uint32_t{3});
}

}  // namespace

WriteBehind::WriteBehind(Sink sink, std::size_t capacity) : sink_(sink), capacity_(static_cast<std::uint32_t>(capacity)) {
    ring_.reset(new (std::nothrow) char[capacity]);
    if (!ring_) return;
    try {
        writer_ = std::thread([this] { drainInThread(); });
    } catch (const std::system_error&) {
        ring_.reset();  // no thread: every write is made in place
    }
}

WriteBehind::~WriteBehind() { finish(); }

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

void WriteBehind::publish(std::uint32_t tail) {
    tail_.store(tail, std::memory_order_seq_cst);
    if (consumerWaiting_.load(std::memory_order_seq_cst)) {
        consumerWaiting_.store(false, std::memory_order_relaxed);
        dataSignal_.fetch_add(1, std::memory_order_release);
        dataSignal_.notify_one();
    }
}

void WriteBehind::waitForRoom(std::uint32_t needed) {
    const auto fits = [&] { return ownTail_ - knownHead_ <= capacity_ - needed; };
    if (fits()) return;
    // Records need at most half the ring, so a sleeper waits until half of it is free; one
    // that needs the whole ring waits until the writer is idle.
    const std::uint32_t wanted = std::min(capacity_ / 2, capacity_ - needed);
    knownHead_ = head_.load(std::memory_order_acquire);
    while (!fits()) {
        const std::uint32_t signal = roomSignal_.load(std::memory_order_acquire);
        usedToWake_.store(wanted, std::memory_order_relaxed);
        producerWaiting_.store(true, std::memory_order_seq_cst);
        knownHead_ = head_.load(std::memory_order_seq_cst);
        if (ownTail_ - knownHead_ > wanted) roomSignal_.wait(signal, std::memory_order_acquire);
        producerWaiting_.store(false, std::memory_order_relaxed);
        knownHead_ = head_.load(std::memory_order_acquire);
    }
}

void WriteBehind::drainInThread() {
    std::uint32_t head = 0;
    for (;;) {
        const std::uint32_t tail = tail_.load(std::memory_order_acquire);
        if (tail == head) {
            if (stopping_.load(std::memory_order_acquire)) {
                if (tail_.load(std::memory_order_acquire) == head) return;
                continue;
            }
            const std::uint32_t signal = dataSignal_.load(std::memory_order_acquire);
            consumerWaiting_.store(true, std::memory_order_seq_cst);
            if (tail_.load(std::memory_order_seq_cst) == head && !stopping_.load(std::memory_order_seq_cst)) {
                dataSignal_.wait(signal, std::memory_order_acquire);
            }
            consumerWaiting_.store(false, std::memory_order_relaxed);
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
                producerWaiting_.store(false, std::memory_order_relaxed);
                roomSignal_.fetch_add(1, std::memory_order_release);
                roomSignal_.notify_one();
            }
        }
    }
}

int WriteBehind::finish() {
    if (running()) {
        stopping_.store(true, std::memory_order_seq_cst);
        dataSignal_.fetch_add(1, std::memory_order_release);
        dataSignal_.notify_one();
        writer_.join();
    }
    return failure_.load(std::memory_order_acquire);
}

}  // namespace vorn
