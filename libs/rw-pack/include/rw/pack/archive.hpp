// Reading packages: the whole index is checked when a package is opened;
// members are then read by name, decompressed and checked against their
// recorded size and CRC-32.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack {

struct ArchiveEntry {
  std::string name;  // as stored, already normalised
  Compression compression = Compression::Stored;
  std::uint64_t stored_size = 0;
  std::uint64_t original_size = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t payload_offset = 0;

  bool operator==(const ArchiveEntry&) const = default;
};

class EntryReader;
class StoredEntry;

class Archive {
 public:
  // Reads and checks the header, the index and the name pool; no payload.
  static PackResult<Archive> open(const std::filesystem::path& path);
  // The same over a package held in memory; reads come from the buffer.
  static PackResult<Archive> open_memory(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  // Any spelling of a member name; none when it does not normalise.
  const ArchiveEntry* entry(std::string_view name) const;
  bool contains(std::string_view name) const { return entry(name) != nullptr; }

  // Missing (the name as given) when absent; Corrupt when it does not read back.
  PackResult<std::vector<std::uint8_t>> read(std::string_view name) const;
  PackResult<std::vector<std::uint8_t>> read_entry(const ArchiveEntry& entry) const;
  // The first min(n, size) bytes of a stored member, unchecked; none for an
  // absent or compressed member or when the bytes cannot be read.
  std::optional<std::vector<std::uint8_t>> read_prefix(std::string_view name, std::size_t n) const;
  // Keeps one handle open for reading many members in a row.
  PackResult<EntryReader> open_reader() const;
  // A reader over a stored member in place (its own file handle, or a share
  // of the memory buffer). Missing (the name as given) when absent, Malformed
  // for a compressed member, Limit above the member ceiling.
  PackResult<StoredEntry> open_stored(std::string_view name) const;

  std::uint64_t original_bytes() const;
  const Header& header() const { return header_; }
  // In index order, which is the byte order of the names.
  const std::vector<ArchiveEntry>& entries() const { return entries_; }
  std::uint64_t file_len() const { return file_len_; }
  // The package file; empty for a package opened from memory.
  const std::filesystem::path& source() const { return source_; }
  const std::shared_ptr<const std::vector<std::uint8_t>>& memory() const { return memory_; }

 private:
  friend class EntryReader;
  static PackResult<Archive> load(int fd, std::filesystem::path source,
                                  std::shared_ptr<const std::vector<std::uint8_t>> memory, std::uint64_t len);
  PackResult<std::vector<std::uint8_t>> read_entry_with(const ArchiveEntry& entry, int fd) const;

  std::filesystem::path source_;
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
  Header header_;
  std::vector<ArchiveEntry> entries_;
  std::uint64_t file_len_ = 0;
};

// Reads members through one open handle on the package file. Lives no longer
// than its Archive; one thread at a time.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  ~EntryReader();
  PackResult<std::vector<std::uint8_t>> read(std::string_view name) const;

 private:
  friend class Archive;
  EntryReader(const Archive* archive, int fd) : archive_(archive), fd_(fd) {}
  const Archive* archive_;
  int fd_;
};

// Reads one stored member front to back (or from any position after a seek)
// without holding it whole. Independent of the Archive it came from; one
// thread at a time. A read that runs from the start to the end checks the
// member's CRC-32: the read that would report the end reports a mismatch.
class StoredEntry {
 public:
  StoredEntry(StoredEntry&&) noexcept;
  StoredEntry& operator=(StoredEntry&&) noexcept;
  StoredEntry(const StoredEntry&) = delete;
  StoredEntry& operator=(const StoredEntry&) = delete;
  ~StoredEntry();

  // Up to dest.size() bytes at the read position; 0 at the end or for an
  // empty buffer. Io on a failed read, on a file that ends before the member
  // does and on a checksum mismatch.
  PackResult<std::size_t> read(std::span<std::uint8_t> dest);
  // The whole member from the start, checked against its CRC-32; Corrupt
  // "stored entry: {error}" on any failure.
  PackResult<std::vector<std::uint8_t>> read_all();
  // Moves the read position (past the end reads 0 bytes).
  void seek(std::uint64_t position);

  std::uint64_t size() const { return size_; }
  std::uint64_t position() const { return position_; }

 private:
  friend class Archive;
  StoredEntry() = default;

  std::string name_;
  std::uint64_t size_ = 0;
  std::uint64_t payload_offset_ = 0;
  std::uint32_t crc32_ = 0;
  std::uint64_t position_ = 0;
  // The running CRC-32 of bytes 0..position_, while reads have been in order.
  std::uint32_t running_ = 0;
  bool in_order_ = true;
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
  int fd_ = -1;
};

// Builds the member list from the index and the name pool, checking order,
// member ceilings and that every payload lies inside the file.
PackResult<std::vector<ArchiveEntry>> parse_index(const Header& header, ByteView index, ByteView name_pool,
                                                  std::uint64_t file_len);

// `len` bytes at `offset` of an open file: Missing on a failed seek,
// Malformed "index at {offset}: {error}" on a failed or short read.
PackResult<std::vector<std::uint8_t>> read_region(int fd, std::uint64_t offset, std::uint64_t len);

// Bytes read from package files on disk by this process (payloads and
// prefixes), summed over every archive and thread.
std::uint64_t package_bytes_read() noexcept;

}  // namespace rw_pack
