// Parses a map and runs every read operation over it; an unedited map must
// come back byte for byte from the writer and from a split project.
#include <cstddef>
#include <cstdint>

#include "rw/map/project.hpp"
#include "rw/map/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_map::ByteSpan bytes(data, size);

  // The view parsers on their own, over the raw bytes.
  (void)rw_map::Lightmap::parse_versioned(53, 4, bytes);
  if (auto prefix = rw_map::LightmapPrefix::parse(53, bytes, size % 2 == 0); prefix.ok()) {
    (void)prefix->sections();
    (void)prefix->seats();
  }
  (void)rw_map::CellPatch::parse_payload(60, bytes);
  (void)rw_map::ScatterTable::parse(32, bytes);

  auto doc = rw_map::MapDocument::parse(bytes);
  if (!doc.ok()) return 0;
  (void)doc->height_field();
  (void)doc->chunks_with(6);
  (void)doc->encode();
  if (doc->views.lightmap && doc->views.lightmap->prefix) (void)doc->views.lightmap->prefix->seats();

  const rw_map::MapWriter writer(*doc);
  auto verbatim = writer.write_verbatim(bytes);
  if (!verbatim.ok() || !std::equal(verbatim->begin(), verbatim->end(), data, data + size)) __builtin_trap();
  (void)writer.write_with_chunks(bytes, {rw_map::TileEdit{0, 0, 1}}, {});

  auto project = rw_map::project::split(*doc, bytes);
  if (project.ok()) {
    auto joined = rw_map::project::join(*project);
    if (!joined.ok() || !std::equal(joined->begin(), joined->end(), data, data + size)) __builtin_trap();
  }
  return 0;
}
