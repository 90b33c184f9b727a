// A read-only file descriptor with the few positioned reads the readers need.
// Failures are errno values; callers word their own messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace rw_io {

class ReadOnlyFd {
 public:
  ReadOnlyFd() = default;
  ~ReadOnlyFd();
  ReadOnlyFd(const ReadOnlyFd&) = delete;
  ReadOnlyFd& operator=(const ReadOnlyFd&) = delete;

  // 0 or the errno of the failed open.
  int open(const std::filesystem::path& path);
  // 0 or errno; `size` is the file's length.
  int size(std::uint64_t& size) const;
  // Reads up to `count` bytes at `offset` (fewer only at the end of the file)
  // into `out`, which it resizes to what was read. 0 or errno.
  int read_at(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const;
  int fd() const noexcept { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace rw_io
