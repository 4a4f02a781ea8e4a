// Write-behind: every write reaches the sink whole, once and in order, whichever side is the
// faster and however the records fall around the ring's end; a failed write stops the rest.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/write_behind.h"

namespace vorn {
namespace {

std::vector<std::string> received;
std::size_t failAt = SIZE_MAX;  // the index of the write the sink fails
bool slowSink = false;

bool recordingSink(std::string_view bytes) {
    if (received.size() == failAt) {
        errno = ENOSPC;
        return false;
    }
    received.emplace_back(bytes);
    if (slowSink && received.size() % 512 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

std::vector<std::string> someWrites(std::size_t count, std::size_t capacity) {
    std::mt19937 random(11);
    std::vector<std::string> writes;
    for (std::size_t i = 0; i < count; ++i) {
        // Mostly short lines; now and then one at or past the largest the ring holds.
        std::size_t size = random() % 40;
        if (i % 997 == 0) size = capacity / 4 + (random() % 3) - 1;
        if (i % 1999 == 1000) size = capacity;
        std::string bytes(size, static_cast<char>('a' + i % 26));
        if (!bytes.empty()) bytes.back() = '\n';
        writes.push_back(bytes);
    }
    return writes;
}

struct Pace {
    const char* name;
    bool slowSink;      // the producer waits for room
    bool slowProducer;  // the writer waits for data
};

class WriteBehindPaces : public testing::TestWithParam<Pace> {};

TEST_P(WriteBehindPaces, EveryWriteArrivesWholeOnceAndInOrder) {
    constexpr std::size_t capacity = 4096;  // small, so that records wrap often
    received.clear();
    failAt = SIZE_MAX;
    slowSink = GetParam().slowSink;
    const std::vector<std::string> writes = someWrites(20000, capacity);
    {
        WriteBehind behind(recordingSink, capacity);
        ASSERT_TRUE(behind.running());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            ASSERT_EQ(behind.write(writes[i]), 0);
            if (GetParam().slowProducer && i % 256 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_TRUE(behind.running());
        EXPECT_EQ(behind.finish(), 0);
        // After finish, writes are made in place.
        EXPECT_EQ(behind.write("last\n"), 0);
    }
    std::vector<std::string> expected = writes;
    expected.push_back("last\n");
    EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(, WriteBehindPaces,
                         testing::Values(Pace{"bothFast", false, false}, Pace{"slowSink", true, false},
                                         Pace{"slowProducer", false, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A sink that holds its first write until the test lets it go: the records behind it stay in
// the ring, where a write placed wrongly would overwrite the one the sink is reading.
std::mutex gateLock;
std::condition_variable gateOpened;
bool gateOpen = false;

bool gatedSink(std::string_view bytes) {
    std::unique_lock<std::mutex> lock(gateLock);
    gateOpened.wait(lock, [] { return gateOpen; });
    received.emplace_back(bytes);
    return true;
}

TEST(WriteBehind, RecordsAtTheRingsEdgesWhileTheSinkIsBlocked) {
    constexpr std::size_t capacity = 4096;
    struct Layout {
        const char* name;
        std::vector<std::size_t> sizes;  // of the writes, in order
    };
    const std::vector<Layout> layouts = {
        // 2044 bytes make a record of 2048: the tail stands at half the ring, and the next write,
        // of half the ring, is too large for it.
        {"the tail at half the ring, then half the ring", {2044, 2048, 10}},
        {"the tail at half the ring, then a quarter and one", {2044, 1025, 10}},
        {"the tail at half the ring, then a quarter", {2044, 1024, 10}},
        // Records of 1024: the fourth ends exactly at the ring's end, the fifth starts it again.
        {"a record that exactly fits before the end", {1020, 1020, 1020, 1020, 1020, 7}},
        {"a record one short of the end", {1020, 1020, 1020, 1016, 1020, 7}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        received.clear();
        gateOpen = false;
        std::vector<std::string> writes;
        for (std::size_t i = 0; i < layout.sizes.size(); ++i) writes.emplace_back(layout.sizes[i], static_cast<char>('a' + i));
        std::thread opener([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard<std::mutex> lock(gateLock);
            gateOpen = true;
            gateOpened.notify_all();
        });
        {
            WriteBehind behind(gatedSink, capacity);
            ASSERT_TRUE(behind.running());
            for (const std::string& bytes : writes) EXPECT_EQ(behind.write(bytes), 0);
            EXPECT_EQ(behind.finish(), 0);
        }
        opener.join();
        EXPECT_EQ(received, writes);
    }
}

TEST(WriteBehind, AFailedWriteStopsEveryLaterOne) {
    received.clear();
    slowSink = false;
    failAt = 1000;
    const std::vector<std::string> writes = someWrites(5000, 4096);
    WriteBehind behind(recordingSink, 4096);
    int failure = 0;
    for (const std::string& bytes : writes) {
        failure = behind.write(bytes);
        if (failure != 0) break;
    }
    // The failure shows at a later write or at the end, never as success.
    EXPECT_EQ(behind.finish(), ENOSPC);
    EXPECT_TRUE(failure == 0 || failure == ENOSPC);
    EXPECT_EQ(behind.write("after\n"), ENOSPC);
    ASSERT_EQ(received.size(), failAt);
    EXPECT_TRUE(std::equal(received.begin(), received.end(), writes.begin()));
}

}  // namespace
}  // namespace vorn
