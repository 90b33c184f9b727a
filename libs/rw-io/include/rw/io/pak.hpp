// The retail game's numbered `.pak` archives, version 4: a 92-byte header, a
// table of 16-byte entries, a name area of byte-reversed NUL-terminated
// strings, then the members' stored bytes. Read only; members are handed out
// as views into the caller's bytes, exactly as stored.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rw/io/cursor.hpp"

namespace rw_io {

inline constexpr std::size_t kPakHeaderSize = 92;
// The longest stored name or directory string, in bytes: as long as the
// longest member path the file system takes from a package.
inline constexpr std::size_t kPakMaxNameBytes = 1024;
// The most decoded name and directory text, in bytes, that parsing one
// archive may hold, its entries' copies included.
inline constexpr std::size_t kPakMaxNameTextBytes = std::size_t{64} << 20;

struct PakEntry {
  std::string name;       // decoded file name
  std::string directory;  // decoded directory, possibly empty
  ByteView raw_name;      // stored (reversed) bytes without the NUL, into the archive bytes
  ByteView raw_directory;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;          // relative to the archive's data base
  std::uint32_t directory_word = 0;  // the record's fourth word as stored
  std::uint16_t name_hash = 0;       // kept, never checked

  // "directory\name", or the name alone when the directory is empty.
  std::string full_path() const;
};

class PakArchive {
 public:
  // Parses archive bytes: the whole file or at least its leading index region.
  // The archive refers to `bytes`, which must outlive it and its entries.
  // Entries may share a name or directory string; each is decoded once. A
  // string longer than kPakMaxNameBytes, or names that would pass
  // kPakMaxNameTextBytes of text, fail with a Limit error.
  static Result<PakArchive> parse(ByteView bytes);

  const std::vector<PakEntry>& entries() const noexcept { return entries_; }
  // The entry's stored bytes inside the archive bytes (no copy).
  Result<ByteView> read(const PakEntry& entry) const;

  ByteView bytes() const noexcept { return bytes_; }
  std::uint64_t names_start() const noexcept { return names_start_; }
  std::uint64_t data_base() const noexcept { return data_base_; }
  std::uint32_t version() const noexcept { return version_; }
  // The header's six words at bytes 68..91 as read (the entry count among them).
  const std::array<std::uint32_t, 6>& header_tail() const noexcept { return header_tail_; }

 private:
  ByteView bytes_;
  std::vector<PakEntry> entries_;
  std::uint64_t names_start_ = kPakHeaderSize;
  std::uint64_t data_base_ = kPakHeaderSize;
  std::uint32_t version_ = 4;
  std::array<std::uint32_t, 6> header_tail_{};
};

// The number in an archive's file name ("rw12.pak" → 12), or none when the
// stem is not "rw" (any case) followed by an unsigned 32-bit decimal number.
std::optional<std::uint32_t> mount_number(const std::filesystem::path& path);

// Sorts archive paths into mount order: numbered archives first by number,
// then by path; unnumbered ones after them by path. Later mounts win, so a
// higher number overrides a lower one.
void sort_mount_order(std::vector<std::filesystem::path>& paths);

}  // namespace rw_io
