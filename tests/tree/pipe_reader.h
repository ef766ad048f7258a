#pragma once
// Reads a named pipe to its end on a thread of its own, as a program at the
// other end of the pipe would. A test that fails by replacing the pipe with
// a file does not hang on it: a second name for the pipe, kept outside the
// test's folder, lets bytes() release a reader still waiting for a writer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace vimble::testing {

class PipeReader {
  public:
    // `pipe` exists; `spare_name` is a free name on the same file system.
    PipeReader(const std::string& pipe, std::string spare_name) : spare_(std::move(spare_name)) {
        std::filesystem::create_hard_link(pipe, spare_);
        thread_ = std::thread([this, pipe] {
            const int fd = ::open(pipe.c_str(), O_RDONLY);
            char chunk[1 << 16];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
                bytes_.append(chunk, static_cast<std::size_t>(n));
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~PipeReader() {
        if (thread_.joinable())
            bytes();
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // What came through the pipe, once its writer has closed it.
    const std::string& bytes() {
        if (thread_.joinable()) {
            // A reader still waiting to open gets a writer that leaves at
            // once; one that has read, or is reading, is not disturbed.
            const int fd = ::open(spare_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            thread_.join();
            std::error_code ignored;
            std::filesystem::remove(spare_, ignored);
        }
        return bytes_;
    }

  private:
    std::string spare_;
    std::string bytes_;
    std::thread thread_;
};

}  // namespace vimble::testing
