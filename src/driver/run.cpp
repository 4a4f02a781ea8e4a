// Runs of a whole text, and the streamed run: reads a piece, splits and runs what it completes,
// keeps the word still open at its end, and reads on.
#include "driver/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "driver/console.h"
#include "interpreter.h"
#include "logger.h"
#include "parser/parser.h"
#include "parser/sinks.h"
#include "parser/splitter.h"

namespace vorn {

namespace {

// The bytes between reads: the word still open, and what the last read added. It grows by an
// eighth at a time through realloc, which moves a large block by remapping its pages rather
// than copying them, so that a huge word costs little more than its own size.
class StreamBuffer {
public:
    StreamBuffer() = default;
    ~StreamBuffer() { std::free(data_); }
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

    // Room for `wanted` more bytes at the end.
    char* reserveAtEnd(std::size_t wanted) {
        if (capacity_ - size_ < wanted) grow(size_ + wanted);
        return data_ + size_;
    }
    void added(std::size_t count) { size_ += count; }
    void dropFront(std::size_t count) {
        if (count == 0) return;
        std::memmove(data_, data_ + count, size_ - count);
        size_ -= count;
    }

private:
    void grow(std::size_t needed) {
        const std::size_t capacity = std::max(needed, capacity_ + capacity_ / 8);
        // Only a buffer past a quarter of a gigabyte asks what the machine holds.
        constexpr std::size_t askFrom = std::size_t{1} << 28;
        void* const larger = capacity > askFrom && capacity > largestBuffer() ? nullptr : std::realloc(data_, capacity);
        if (larger == nullptr) outOfMemory();
        data_ = static_cast<char*>(larger);
        capacity_ = capacity;
    }

    [[noreturn]] static void outOfMemory() {
#if __cpp_exceptions
        throw std::bad_alloc();
#else
        std::abort();  // where there are no exceptions (WebAssembly), running out aborts
#endif
    }

    // A word that never ends (a device of zeros) stops here, before the system runs out.
    static std::size_t largestBuffer() {
#if defined(_SC_PHYS_PAGES)
        static const std::size_t largest = [] {
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long pageSize = sysconf(_SC_PAGESIZE);
            if (pages <= 0 || pageSize <= 0) return static_cast<std::size_t>(-1);
            return static_cast<std::size_t>(pages) / 4 * 3 * static_cast<std::size_t>(pageSize);
        }();
        return largest;
#else
        return static_cast<std::size_t>(-1);
#endif
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Reads once into the buffer's end: the bytes read, 0 at the end, or -1 with errno.
long readInto(StreamBuffer& buffer, const ReadSome& read, std::size_t size = streamReadSize) {
    while (true) {
        const long got = read(buffer.reserveAtEnd(size), size);
        if (got > 0) buffer.added(static_cast<std::size_t>(got));
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Drops a "#!" first line as it arrives, however long it is. Gives 0, or -1 with errno. The
// first read asks for `firstRead` bytes.
long skipInterpreterLine(StreamBuffer& buffer, const ReadSome& read, std::size_t firstRead, bool& ended) {
    while (buffer.size() < 2) {
        const long got = readInto(buffer, read, buffer.size() == 0 ? firstRead : streamReadSize);
        if (got <= 0) {
            ended = got == 0;
            return got;
        }
    }
    if (!buffer.view().starts_with("#!")) return 0;
    while (true) {
        const std::size_t lineEnd = buffer.view().find('\n');
        if (lineEnd != std::string_view::npos) {
            buffer.dropFront(lineEnd + 1);
            return 0;
        }
        buffer.dropFront(buffer.size());
        const long got = readInto(buffer, read);
        if (got <= 0) {
            ended = got == 0;
            return got;
        }
    }
}

// Before a failed read ends the run, the words it completed run: a whole block of word bytes
// after them keeps the last one, which the failed read may have cut short, open.
void runCompleteWords(StreamBuffer& buffer, Splitter<TokenSink>& splitter) {
    std::memset(buffer.reserveAtEnd(blockSize), 'x', blockSize);
    buffer.added(blockSize);
    splitter.takePiece(buffer.view());
}

// The run's interpreter: its error lines are written, not kept.
Interpreter runningInterpreter() {
    Interpreter interpreter;
    interpreter.log.keepsLog = false;
    return interpreter;
}

}  // namespace

std::optional<int> runProgram(std::string_view fileContents, Logger log, TextForm form) {
    Interpreter interpreter = runningInterpreter();
    std::optional<int> exitStatus;
    const auto run = [&interpreter, &exitStatus](std::span<const TokenView> batch) {
        exitStatus = interpreter.runBatch(batch);
        return !exitStatus;
    };
    // The trace is printed whole before the program runs: one pass over the text for the
    // trace, a second to run it.
    if (log.debugPrint) Parser::writeTrace(fileContents, form);
    Parser::streamTokens(fileContents, TokenDetail::effects, run, form);
    if (!exitStatus) interpreter.endStream();
    return exitStatus;
}

StreamedRun runStreamedProgram(const ReadSome& read, std::size_t sizeHint) {
    StreamedRun outcome;
    Interpreter interpreter = runningInterpreter();
    const TokenBatchSink run = [&interpreter, &outcome](std::span<const TokenView> batch) {
        outcome.exitStatus = interpreter.runBatch(batch);
        return !outcome.exitStatus;
    };
    TokenSink tokens(run, TokenDetail::effects);
    StreamBuffer buffer;
    bool ended = false;
    std::size_t total = 0;  // bytes read so far
    const ReadSome counted = [&read, &total](char* into, std::size_t size) {
        const long got = read(into, size);
        if (got > 0) total += static_cast<std::size_t>(got);
        return got;
    };
    const std::size_t firstRead = sizeHint == 0 ? streamReadSize : std::min(sizeHint, streamReadSize);
    if (skipInterpreterLine(buffer, counted, firstRead, ended) < 0) {
        outcome.readError = errno;
        return outcome;
    }
    Splitter<TokenSink> splitter(buffer.view(), TextForm::fileRest, tokens);
    // A pipe, a FIFO or a terminal (no size is known) may give a piece and wait: its writer may
    // wait for what the run writes. So the statements a short read completed run, and what
    // they wrote is written, before the next read.
    const bool mayWait = sizeHint == 0;
    bool shortRead = true;
    while (!ended) {
        buffer.dropFront(splitter.takePiece(buffer.view()));
        if (outcome.exitStatus) return outcome;
        if (mayWait && shortRead) {
            if (const std::size_t end = splitter.completedStatementsEnd(buffer.view()); end != 0) {
                buffer.dropFront(splitter.takeCompleted(buffer.view().substr(0, end)));
                if (outcome.exitStatus) return outcome;
            }
            consoleFlush();
        }
        // A file of known size is read to its size, and then one byte is asked for, which finds
        // its end (or the bytes it grew by): a small program needs no larger buffer.
        const std::size_t wanted = total < sizeHint ? std::min(sizeHint - total, streamReadSize) : streamReadSize;
        const long got = readInto(buffer, counted, wanted);
        if (got < 0) {
            outcome.readError = errno;
            runCompleteWords(buffer, splitter);
            return outcome;
        }
        ended = got == 0;
        shortRead = static_cast<std::size_t>(got) < streamReadSize;
    }
    splitter.finish(buffer.view());
    if (!outcome.exitStatus) interpreter.endStream();
    return outcome;
}

}  // namespace vorn
