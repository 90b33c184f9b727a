// An owned POSIX file descriptor.
#pragma once

namespace rw_core {

// A file descriptor that is closed when it is dropped or replaced.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  void reset(int fd = -1) noexcept;
  // Hands the descriptor over without closing it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace rw_core
