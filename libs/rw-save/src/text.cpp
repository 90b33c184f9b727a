#include "rw/save/text.hpp"

#include "rw/core/text.hpp"
#include "rw/save/savefile.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

Result<WStr> WStr::from_bytes(ByteView bytes) {
  // The shared decoder gives the units and tells whether an unpaired
  // surrogate had to be replaced; its text is not kept.
  RW_TRY_ASSIGN(rw_io::Utf16Text decoded, rw_io::utf16le_decode(bytes));
  return WStr{std::move(decoded.units), decoded.lossy};
}

Result<WStr> WStr::read(rw_io::Cursor& cursor) {
  const std::size_t start = cursor.pos();
  RW_TRY_ASSIGN(std::uint32_t count, cursor.u32());
  auto units = cursor.bytes(std::size_t{count} * 2);
  if (!units.ok()) {
    // Leave the cursor where the text began, as a failed read does.
    (void)cursor.seek(start);
    return std::move(units).error();
  }
  return from_bytes(units.value());
}

std::string WStr::text() const {
  std::string out;
  out.reserve(units.size());
  for (std::uint16_t u : units) rw_core::append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : char32_t{u});
  return out;
}

Bytes WStr::encode() const {
  Bytes out;
  out.reserve(encoded_size());
  util::put_units(out, units);
  return out;
}

SaveName SaveName::from_wstr(std::uint32_t chunk, const WStr& text) {
  return SaveName{text.text(), text.units, chunk, text.lossy};
}

Result<MapInfo> MapInfo::parse_with(std::uint32_t chunk, ByteView payload) {
  MapInfo info;
  info.chunk = chunk;
  info.payload_length = payload.size();
  rw_io::Cursor c(payload);
  RW_TRY_ASSIGN(info.avatar_level, c.u8());
  RW_TRY_ASSIGN(WStr map_path, WStr::read(c));
  RW_TRY_ASSIGN(WStr label, WStr::read(c));
  RW_TRY_ASSIGN(info.timestamp, c.u32());
  RW_TRY_ASSIGN(info.byte_0, c.u8());
  RW_TRY_ASSIGN(info.byte_1, c.u8());
  RW_TRY_ASSIGN(info.word_1, c.u16());
  info.item_ids_offset = c.pos();
  for (auto& id : info.equipment_item_ids) {
    RW_TRY_ASSIGN(id, c.u16());
  }
  RW_TRY_ASSIGN(info.gd_x, c.u32());
  RW_TRY_ASSIGN(info.gd_y, c.u32());
  info.display_offset = c.pos();

  const auto grid_error = [&] {
    return Error(ErrorKind::Schema,
                 cat("chunk ", util::raw_id(chunk), " declares a GD grid of ", info.gd_x, "\u00d7", info.gd_y,
                     "; the reader contract is ", kMapPictureSide, "\u00d7", kMapPictureSide,
                     " (a frame) or 0\u00d70 (no frame); no other size is guessed"));
  };
  const auto count_error = [&](std::size_t expected) {
    return Error(ErrorKind::Parse, cat("chunk ", util::raw_id(chunk), " has ", c.remaining(),
                                       " bytes after the grid words; the contract for gdX*gdY*3 is exactly ", expected,
                                       " (gdX = ", info.gd_x, ", gdY = ", info.gd_y, ")"));
  };
  if (info.gd_x != info.gd_y) return grid_error();
  if (info.gd_x == 0) {
    if (c.remaining() != 0) return count_error(0);
  } else if (info.gd_x != kMapPictureSide) {
    return grid_error();
  } else {
    if (c.remaining() != kMapPictureBytes) return count_error(kMapPictureBytes);
    ByteView picture = payload.subspan(info.display_offset);
    info.picture = Bytes(picture.begin(), picture.end());
  }
  info.map_path = SaveName::from_wstr(chunk, map_path);
  info.label = SaveName::from_wstr(chunk, label);
  return info;
}

PictureView MapInfo::display_export() const {
  if (!picture) return {};
  return PictureView{ByteView(*picture), kMapPictureSide, kMapPictureSide};
}

SaveResult<std::string> read_wstr(ByteView bytes) {
  rw_io::Cursor c(bytes);
  auto text = WStr::read(c);
  if (!text.ok()) return SaveGameError::container(text.error());
  return text->text();
}

SaveResult<std::string> current_dump_name(const SaveFile& save) {
  const SaveChunk* names = save.chunk(kSaveNameChunk, 0);
  if (names == nullptr) return SaveGameError::container("the save has no 0x1C map file name");
  auto wanted = read_wstr(names->payload);
  if (!wanted.ok()) return std::move(wanted).error();
  for (std::string& name : save.dump_names())
    if (util::ascii_fold_equal(name, *wanted)) return std::move(name);
  return SaveGameError::container(cat("the save holds no dump ", *wanted));
}

}  // namespace rw_save
