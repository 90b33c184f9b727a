// Skin palettes: per submesh, the list that maps a vertex's local bone
// indices to skeleton bone ids. Writing reproduces the bytes read.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_assets {

using rw_core::Result;
using rw_io::ByteView;

inline constexpr std::uint32_t kMaxPaletteEntries = 256;

// The palette of one submesh from the second on.
struct BsiRecord {
  std::vector<std::uint32_t> map;
  std::uint32_t prefix = 0;  // carried unchanged
};

struct BsiDocument {
  std::vector<std::uint32_t> first_palette;  // submesh 0
  std::vector<BsiRecord> records;
  std::uint32_t submesh_count = 0;  // as read; keep it at records + 1 when building
  std::uint32_t unknown_1 = 0;

  static Result<BsiDocument> parse(ByteView bytes);
  // Reads the whole file and parses it; "read {path}" and the system's text
  // when it cannot be read.
  static Result<BsiDocument> load(const std::filesystem::path& path);
  std::vector<std::uint8_t> write() const;
};

// `count` words after a test that the bytes hold them; `what` names the list.
Result<std::vector<std::uint32_t>> read_words(rw_io::Cursor& cursor, std::uint32_t count, std::string_view what);

}  // namespace rw_assets
