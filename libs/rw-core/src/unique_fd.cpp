#include "rw/core/unique_fd.hpp"

#include <unistd.h>

namespace rw_core {

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace rw_core
