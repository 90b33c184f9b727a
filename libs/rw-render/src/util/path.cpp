#include "util/path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rw/core/text.hpp"

namespace rw_render::util {

std::vector<std::filesystem::path> path_components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  bool first = true;
  for (const auto& part : path) {
    const bool dot = part == ".";
    if (!part.empty() && (!dot || first)) out.push_back(part);
    first = false;
  }
  return out;
}

std::optional<std::string> file_name_text(const std::filesystem::path& path) {
  const auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const auto& last = parts.back();
  if (last == "." || last == ".." || last.has_root_directory() || last.has_root_name()) return std::nullopt;
  return rw_core::lossy_utf8(last.native());
}

std::string path_text(const std::filesystem::path& path) { return rw_core::lossy_utf8(path.native()); }

std::variant<std::vector<std::uint8_t>, std::error_code> read_file(const std::filesystem::path& path) {
  const auto failure = [] { return std::error_code(errno, std::system_category()); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure();
  std::vector<std::uint8_t> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec = failure();
      ::close(fd);
      return ec;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

}  // namespace rw_render::util
