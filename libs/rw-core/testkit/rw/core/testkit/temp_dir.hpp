// A folder of a test's own under the system's temporary folder, removed with
// everything in it when the object ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace rw_core::testkit {

class TempDir {
 public:
  // The folder's name starts with `prefix` and ends in a unique suffix.
  explicit TempDir(std::string_view prefix = "rw-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes a file below the folder, creating its parent folders; answers its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const;
  std::filesystem::path write(const std::filesystem::path& relative, std::span<const std::uint8_t> content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace rw_core::testkit
