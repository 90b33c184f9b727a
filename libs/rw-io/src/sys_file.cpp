#include "sys_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace rw_io {

ReadOnlyFd::~ReadOnlyFd() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadOnlyFd::open(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

int ReadOnlyFd::size(std::uint64_t& size) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return 0;
}

int ReadOnlyFd::read_at(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const {
  out.resize(count);
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
    ssize_t n = ::pread(fd_, out.data() + done, count - done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return 0;
}

}  // namespace rw_io
