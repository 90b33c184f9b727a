// A read-only reader of ZIP archives (central directory, ZIP64), for members
// stored or deflated. Errors are the shared Error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_pack {

namespace zip {

struct Member {
  // The stored name as UTF-8 (invalid sequences replaced), backslashes as slashes.
  std::string name;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of the local file header
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  // The name as a safe relative path ("a/b/c", no empty, "." or ".." parts):
  // none for an absolute name, a drive letter, a ".." part or a NUL byte.
  // Only this form may be used to place the member on the file system.
  std::optional<std::string> path;

  bool is_dir() const { return !name.empty() && name.back() == '/'; }
};

// The safe relative form of a member name, as in Member::path.
std::optional<std::string> safe_relative_path(std::string_view name);

inline constexpr std::uint64_t kMaxRead = 2'147'483'648;
inline constexpr std::uint64_t kMaxZip64Members = 1'000'000;
inline constexpr std::uint64_t kTailSearch = 65'557;

}  // namespace zip

class Zip {
 public:
  static rw_core::Result<Zip> open(const std::filesystem::path& path);

  // The member's bytes, checked against its recorded size and CRC-32.
  rw_core::Result<std::vector<std::uint8_t>> read(const zip::Member& member) const;

  const std::vector<zip::Member>& members() const { return members_; }

  Zip(Zip&&) noexcept;
  Zip& operator=(Zip&&) noexcept;
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;
  ~Zip();

 private:
  Zip() = default;
  int fd_ = -1;
  std::uint64_t len_ = 0;
  std::vector<zip::Member> members_;
};

}  // namespace rw_pack
