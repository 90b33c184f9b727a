// Plain file handles for package code: reads at an offset, buffered writes and
// the operating system's error texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack::detail {

// The text of the last system error (errno).
std::string os_error();
// Io "{word} {path}: {error}".
PackError io(std::string_view word, const std::filesystem::path& path, const std::string& error);

// Reads exactly `len` bytes at `offset` of an open descriptor; false with the
// error text on a failed or short read.
bool read_exact_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t len, std::string& error);
bool seek_fd(int fd, std::uint64_t offset, std::string& error);

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // On failure the error text of the system.
  static std::optional<File> open_read(const std::filesystem::path& path, std::string& error);
  // Truncates an existing file; mode 0666 before the umask.
  static std::optional<File> create(const std::filesystem::path& path, std::string& error);

  int fd() const { return fd_; }
  // Hands the descriptor to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }
  bool is_open() const { return fd_ >= 0; }
  // The length from the file's metadata, or none (error set).
  std::optional<std::uint64_t> length(std::string& error) const;
  // Fills `out` from `offset`; false with the error text on a failed or short read.
  bool read_exact_at(std::uint64_t offset, std::uint8_t* out, std::size_t len, std::string& error) const {
    return detail::read_exact_at(fd_, offset, out, len, error);
  }
  // Reads up to `len` bytes at the current position; none on failure.
  std::optional<std::size_t> read_some(std::uint8_t* out, std::size_t len, std::string& error) const;
  bool seek(std::uint64_t offset, std::string& error) const { return seek_fd(fd_, offset, error); }
  bool write_all(const std::uint8_t* data, std::size_t len, std::string& error) const;
  bool sync(std::string& error) const;
  // False with the error text when closing reports a failure.
  bool close(std::string& error);
  void close();

 private:
  int fd_ = -1;
};

// Writes a package file front to back through a 1 MiB buffer, leaving room
// for the header block and the index, which are written last so that a file
// cut short never starts with the magic.
class PackageFile {
 public:
  static PackResult<PackageFile> create(const std::filesystem::path& path, std::uint64_t entry_count);
  PackStatus append(ByteView bytes);
  // Writes the header block and the records over the placeholder, forces the
  // data to stable storage and closes the file.
  PackStatus finish(const Header& header, const std::vector<EntryRecord>& records);
  const std::filesystem::path& path() const { return path_; }

 private:
  PackStatus flush();
  std::filesystem::path path_;
  File file_;
  std::vector<std::uint8_t> buffer_;
};

// The whole file, or `len` bytes at `offset` of it, as a member's source.
// A source longer than the member ceiling is refused before it is read, with
// Limit "'{name}' is {size} bytes, the ceiling is {}".
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
PackResult<std::vector<std::uint8_t>> read_source(const std::filesystem::path& path,
                                                  const std::optional<ByteRange>& range,
                                                  std::string_view member_name);

// Deletes a file, ignoring failure.
void remove_quietly(const std::filesystem::path& path);
// Moves `from` over `to`; false with the error text.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Builds a file at `tmp` with `build(tmp)` and moves it over `target`. A stale
// `tmp` is removed first, and `tmp` never outlives a failure; the target is
// only ever replaced by the finished file.
template <class Build>
auto write_beside(const std::filesystem::path& tmp, const std::filesystem::path& target, Build build)
    -> decltype(build(tmp)) {
  remove_quietly(tmp);
  auto result = build(tmp);
  if (!result.ok()) {
    remove_quietly(tmp);
    return result;
  }
  std::string err;
  if (!replace_file(tmp, target, err)) {
    remove_quietly(tmp);
    return io("replace", target, err);
  }
  return result;
}

}  // namespace rw_pack::detail
