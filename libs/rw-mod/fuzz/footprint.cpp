// Building file reading and its overlays on arbitrary bytes: a value or one
// problem text, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rw/mod/wardweave.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fp = rw_mod::BuildingFootprint::parse(std::span<const std::uint8_t>(data, size));
  if (fp.ok()) {
    std::vector<std::string> warnings;
    (void)rw_mod::wardweave::building_overlays(*fp, "fuzz.json", &warnings).ok();
  }
  return 0;
}
