#include "rw/io/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "rw/core/unique_fd.hpp"
#include "rw/core/text.hpp"

namespace rw_io {
namespace {

Error os_error(std::string_view action, const std::filesystem::path& path, int err) {
  return Error(ErrorKind::Io, std::vector<std::string>{rw_core::cat(action, " ", path.string()), std::strerror(err)});
}

using Fd = rw_core::UniqueFd;

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_error("could not read", path, errno);
  std::vector<std::uint8_t> out;
  std::uint8_t buf[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error("could not read", path, errno);
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

Status write_file_atomic(const std::filesystem::path& path, ByteView bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path tmp = path;
  tmp += rw_core::cat(".tmp-", static_cast<long>(::getpid()), "-", counter.fetch_add(1));
  return write_file_atomic(path, bytes, tmp);
}

Status write_file_atomic(const std::filesystem::path& path, ByteView bytes, const std::filesystem::path& tmp) {
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (fd.get() < 0) return os_error("could not write", path, errno);
  auto fail = [&](int err) {
    ::close(fd.release());
    ::unlink(tmp.c_str());
    return os_error("could not write", path, err);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return os_error("could not write", path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return os_error("could not write", path, err);
  }
  return {};
}

}  // namespace rw_io
