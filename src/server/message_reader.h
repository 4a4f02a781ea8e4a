// Reads the language server protocol's framed messages from a stream of bytes: headers ended
// by an empty line, of which Content-Length is required, then that many bytes of body.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vorn {

class MessageReader {
public:
    // Fills `buffer` with up to `size` bytes and gives how many; 0 means the input closed.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    // The largest body accepted: a longer one is a broken header, not a reason to run out
    // of memory.
    static constexpr std::size_t maxBody = std::size_t{1} << 30;

    explicit MessageReader(Source source) : source_(std::move(source)) {}

    enum class Status { message, closed, brokenHeader };

    // Reads the next message's body into `body`. On brokenHeader, `problem` says why.
    Status next(std::string& body, std::string& problem);

private:
    // One header line without its line end; false when the input closed first.
    bool readLine(std::string& line);
    bool fill();

    Source source_;
    std::string buffer_;
    std::size_t at_ = 0;
};

}  // namespace vorn
