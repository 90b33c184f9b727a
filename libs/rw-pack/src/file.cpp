#include "file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rw/core/text.hpp"

namespace rw_pack::detail {

using rw_core::cat;

std::string os_error() { return std::strerror(errno); }

PackError io(std::string_view word, const std::filesystem::path& path, const std::string& error) {
  return PackError::io(cat(word, " ", path.string(), ": ", error));
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

std::optional<File> File::open_read(const std::filesystem::path& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = os_error();
    return std::nullopt;
  }
  return File(fd);
}

std::optional<File> File::create(const std::filesystem::path& path, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = os_error();
    return std::nullopt;
  }
  return File(fd);
}

std::optional<std::uint64_t> File::length(std::string& error) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = os_error();
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool read_exact_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t len, std::string& error) {
  std::size_t done = 0;
  while (done < len) {
    if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) {
      error = "offset past the largest file position";
      return false;
    }
    ssize_t n = ::pread(fd, out + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = os_error();
      return false;
    }
    if (n == 0) {
      error = "unexpected end of file";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::size_t> File::read_some(std::uint8_t* out, std::size_t len, std::string& error) const {
  for (;;) {
    ssize_t n = ::read(fd_, out, len);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    error = os_error();
    return std::nullopt;
  }
}

bool seek_fd(int fd, std::uint64_t offset, std::string& error) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error = offset > static_cast<std::uint64_t>(INT64_MAX) ? std::string("Invalid argument") : os_error();
    return false;
  }
  return true;
}

bool File::write_all(const std::uint8_t* data, std::size_t len, std::string& error) const {
  while (len > 0) {
    ssize_t n = ::write(fd_, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = os_error();
      return false;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

bool File::sync(std::string& error) const {
  if (::fsync(fd_) != 0) {
    error = os_error();
    return false;
  }
  return true;
}

bool File::close(std::string& error) {
  if (fd_ < 0) return true;
  int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0) {
    error = os_error();
    return false;
  }
  return true;
}

void File::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// ---- package files ---------------------------------------------------------

PackResult<PackageFile> PackageFile::create(const std::filesystem::path& path, std::uint64_t entry_count) {
  std::string err;
  auto file = File::create(path, err);
  if (!file) return io("create", path, err);
  PackageFile out;
  out.path_ = path;
  out.file_ = std::move(*file);
  out.buffer_.reserve(kIoBuffer);
  // Room for the header block and the index, zero-filled.
  std::uint64_t room = kHeaderBlock + kRecordSize * entry_count;
  static const std::vector<std::uint8_t> zeros(kIoBuffer, 0);
  while (room > 0) {
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(room, zeros.size()));
    RW_TRY(out.append(ByteView(zeros.data(), n)));
    room -= n;
  }
  return out;
}

PackStatus PackageFile::flush() {
  std::string err;
  if (!buffer_.empty() && !file_.write_all(buffer_.data(), buffer_.size(), err)) return io("write", path_, err);
  buffer_.clear();
  return {};
}

PackStatus PackageFile::append(ByteView bytes) {
  if (buffer_.size() + bytes.size() > kIoBuffer) {
    RW_TRY(flush());
    if (bytes.size() >= kIoBuffer) {
      std::string err;
      if (!file_.write_all(bytes.data(), bytes.size(), err)) return io("write", path_, err);
      return {};
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

PackStatus PackageFile::finish(const Header& header, const std::vector<EntryRecord>& records) {
  RW_TRY(flush());
  std::string err;
  if (!file_.seek(0, err)) return io("write", path_, err);
  auto block = header.encode();
  RW_TRY(append(block));
  std::uint8_t rec[kRecordSize];
  for (const EntryRecord& r : records) {
    r.encode_into(rec);
    RW_TRY(append(ByteView(rec, kRecordSize)));
  }
  RW_TRY(flush());
  std::vector<std::uint8_t>().swap(buffer_);
  if (!file_.sync(err)) return io("write", path_, err);
  if (!file_.close(err)) return io("flush", path_, err);
  return {};
}

// ---- member sources --------------------------------------------------------

PackResult<std::vector<std::uint8_t>> read_source(const std::filesystem::path& path,
                                                  const std::optional<ByteRange>& range,
                                                  std::string_view member_name) {
  std::string err;
  auto file = File::open_read(path, err);
  if (!file) return io(range ? "open" : "read", path, err);
  std::uint64_t offset = 0, length = 0;
  if (range) {
    offset = range->offset;
    length = range->length;
  } else {
    auto len = file->length(err);
    if (!len) return io("read", path, err);
    length = *len;
  }
  // Held against the ceiling before anything is allocated.
  if (length > kMaxMemberSize)
    return PackError::limit(cat("'", member_name, "' is ", length, " bytes, the ceiling is ", kMaxMemberSize));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (range && !file->seek(offset, err)) return io("seek", path, err);
  if (!file->read_exact_at(offset, bytes.data(), bytes.size(), err)) return io("read", path, err);
  if (!range) {
    // The file may have grown since its length was taken: read it to its end.
    std::uint8_t probe[1];
    std::string ignored;
    if (file->read_exact_at(length, probe, 1, ignored))
      return io("read", path, "the file changed while it was read");
  }
  return bytes;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = os_error();
    return false;
  }
  return true;
}

}  // namespace rw_pack::detail
