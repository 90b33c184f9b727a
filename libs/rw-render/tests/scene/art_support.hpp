// Test-side fixtures of the art store tests: a virtual file system over a
// temporary folder, game database rows laid out by the table schema, game
// archives from their byte layout, converted KTX2 copies and DDS files from
// rw-image's writers, and a converted-data folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/data/database.hpp"
#include "rw/image/dds_write.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/io/vfs.hpp"
#include "rw/render/scene/art.hpp"
#include "rw-io/tests/pak_fixture.hpp"
#include "scene/support.hpp"

namespace art_support {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A record of table `id` with the named fields set (little-endian, by the
// field's width in the schema), every other byte 0.
inline rw_data::Record db_row(std::uint16_t id, const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  const rw_data::TableSpec* spec = rw_data::fields::spec(id);
  const rw_data::BoundList bound = rw_data::bound_fields(spec->fields);
  Bytes raw(spec->record_size, 0);
  for (const auto& [name, value] : values) {
    for (const rw_data::Bound& b : bound) {
      if (b.name != name) continue;
      for (std::uint32_t i = 0; i < b.width(); ++i) raw[b.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  return rw_data::Record::from_raw(std::move(raw), 0, spec->fields);
}

inline void add_table(rw_data::Database& db, std::uint16_t id, std::vector<rw_data::Record> rows) {
  rw_data::Table table;
  table.id = id;
  table.records = std::move(rows);
  db.tables.push_back(std::move(table));
}

// A folder of game files mounted as one loose folder.
class GameFolder {
 public:
  void add(const std::string& relative, const Bytes& bytes) { support::write_file(dir_ / relative, bytes); }
  void add(const std::string& relative, std::string_view text) { add(relative, bytes_of(text)); }
  const fs::path& path() const { return dir_.path(); }

  rw_io::vfs::Vfs vfs() const {
    rw_io::vfs::Vfs v;
    EXPECT_TRUE(v.add_directory("", dir_.path()).ok());
    return v;
  }

 private:
  support::TempDir dir_;
};

// The minimal item and head files a store needs.
inline void add_minimal_tables(GameFolder& game) {
  game.add("script/sql_item.lua", "return { [1] = { meshmalecold = \"m\" } }");
  game.add("script/sql_head.lua", "return {}");
}

inline rw_render::art::Art make_art(const GameFolder& game, const rw_data::Database& db = {}) {
  auto art = rw_render::art::Art::from_vfs(game.vfs(), db);
  if (!art) ADD_FAILURE() << art.error().display();
  return std::move(art).value();
}

// A converted copy: a BC7 KTX2 of `width` × `height` texels, one level, with
// the converter's verdicts when given.
inline Bytes ktx2(std::uint32_t width, std::uint32_t height,
                  std::optional<std::pair<std::uint8_t, std::uint8_t>> verdicts = std::nullopt, std::uint8_t seed = 1) {
  rw_image::Ktx2Image image;
  image.format = rw_image::Ktx2Format::Bc7Srgb;
  image.width = width;
  image.height = height;
  image.verdicts = verdicts;
  Bytes level(*image.format.level_bytes(width, height));
  for (std::size_t i = 0; i < level.size(); ++i) level[i] = static_cast<std::uint8_t>(seed + i);
  image.levels.push_back(std::move(level));
  return image.write(3).value();
}

// A 4 × 4 opaque DDS in 32-bit BGRA.
inline Bytes dds(std::uint8_t shade = 200) {
  Bytes texels(4 * 4 * 4, shade);
  return rw_image::dds_write::write_dds(texels, 4, 4, rw_image::dds_write::DdsWriteFormat::Bgra8, false).value();
}

// Points EMBERLANE_GAMEDATA at a converted-data folder for this process.
class ConvertedFolder {
 public:
  void add(const std::string& relative, const Bytes& bytes) { support::write_file(dir_ / relative, bytes); }
  const fs::path& path() const { return dir_.path(); }
  rw_render::curated::CuratedTextures index() const {
    return rw_render::curated::CuratedTextures::at(rw_assets::gamedata::GamedataDir(dir_.path()));
  }

 private:
  support::TempDir dir_;
};

}  // namespace art_support
