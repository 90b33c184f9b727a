// Overlay reading and merging on arbitrary bytes: the first byte picks the
// table, the rest is the file. A value or one problem text, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rw/mod/textmerge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint16_t kTables[] = {2002, 2016, 2025, 2030, 2057, 2061, 2029, 2031, 2008, 900};
  if (size == 0) return 0;
  const std::uint16_t chunk = kTables[data[0] % std::size(kTables)];
  auto ov = rw_mod::TextOverlay::parse(chunk, std::span<const std::uint8_t>(data + 1, size - 1));
  if (ov.ok()) {
    auto merged = rw_mod::textoverlay::merge_text_overlays(rw_data::Database{}, {{"fuzz", {*ov, *ov}}});
    (void)merged.ok();
  }
  return 0;
}
