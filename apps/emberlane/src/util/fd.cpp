#include "util/fd.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace emberlane::util {

bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string errno_text(int err) { return std::generic_category().message(err); }

}  // namespace emberlane::util
