// Texts of a save (a u32 count of UTF-16 code units, then the units, kept
// exactly as stored), the save's name and the save-info record with the map
// picture that the saves list shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/io/cursor.hpp"
#include "rw/save/error.hpp"

namespace rw_save {

using rw_io::ByteView;
using rw_io::Error;
using rw_io::ErrorKind;
using rw_io::Result;
using rw_io::Status;
using Bytes = std::vector<std::uint8_t>;

class SaveFile;

struct WStr {
  std::vector<std::uint16_t> units;  // as stored
  bool lossy = false;                // decoding with pairs combined replaces an unpaired surrogate

  // The bytes two at a time, low byte first; an odd count fails.
  static Result<WStr> from_bytes(ByteView bytes);
  // A u32 unit count, then the units.
  static Result<WStr> read(rw_io::Cursor& cursor);
  // One character per unit; every surrogate unit, paired or not, becomes U+FFFD.
  std::string text() const;
  // The stored form: the count, then the units; encode(read(b)) == b.
  Bytes encode() const;
  // Bytes the stored form takes (4 + 2 per unit).
  std::size_t encoded_size() const noexcept { return 4 + 2 * units.size(); }

  bool operator==(const WStr&) const = default;
};

struct SaveName {
  std::string text;
  std::vector<std::uint16_t> units;
  std::uint32_t chunk = 0;  // raw id of the chunk it came from
  bool lossy = false;

  static SaveName from_wstr(std::uint32_t chunk, const WStr& text);
  bool operator==(const SaveName&) const = default;
};

// The side of the map picture and its size in bytes (three per cell).
inline constexpr std::uint32_t kMapPictureSide = 128;
inline constexpr std::size_t kMapPictureBytes = std::size_t{kMapPictureSide} * kMapPictureSide * 3;

struct PictureView {
  ByteView pixels;  // three bytes per cell, row by row; empty when there is no picture
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The save-info chunk (0x2F): the map, the label, the avatar and the picture.
struct MapInfo {
  std::uint32_t chunk = 0;
  std::uint8_t avatar_level = 0;
  SaveName map_path;
  SaveName label;
  std::uint32_t timestamp = 0;
  std::uint8_t byte_0 = 0;
  std::uint8_t byte_1 = 0;
  std::uint16_t word_1 = 0;
  std::array<std::uint16_t, 16> equipment_item_ids{};
  std::uint32_t gd_x = 0;
  std::uint32_t gd_y = 0;
  std::optional<Bytes> picture;  // exactly kMapPictureBytes when present
  std::size_t item_ids_offset = 0;
  std::size_t display_offset = 0;  // where the picture starts (the end of gd_y)
  std::size_t payload_length = 0;

  static Result<MapInfo> parse_with(std::uint32_t chunk, ByteView payload);
  // The picture with its side, or an empty view of 0 x 0.
  PictureView display_export() const;

  bool operator==(const MapInfo&) const = default;
};

// A u32-counted UTF-16 text as text; a failed read is a container error.
SaveResult<std::string> read_wstr(ByteView bytes);

// The dump of the map the save was made on: the first dump whose name equals
// the save-name chunk's text without regard to ASCII case, in the
// container's spelling.
SaveResult<std::string> current_dump_name(const SaveFile& save);

}  // namespace rw_save
