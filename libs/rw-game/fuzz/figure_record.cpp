// Feeds arbitrary bytes to the engine figure record reader and writer. A
// record of any length but 691 bytes must be refused untouched; a 691-byte
// record must come back byte for byte from the figure read from it, except
// that the three facing bytes keep only their low three bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rw/game/figure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rw_game::figure::Figure;
  const std::vector<std::uint8_t> in(data, data + size);
  const auto fig = Figure::from_engine_record(in);
  std::vector<std::uint8_t> back = in;
  if (size != rw_game::figure::kEngineRecordSize) {
    if (fig.has_value() || Figure{}.write_engine_record(back) || back != in) std::abort();
    return 0;
  }
  if (!fig.has_value() || fig->facing > 7 || fig->last_facing > 7 || fig->turn > 7) std::abort();
  if (!fig->write_engine_record(back)) std::abort();
  for (std::size_t i = 0; i < size; ++i) {
    const bool facing = i >= 422 && i <= 424;
    if (back[i] != (facing ? (in[i] & 7) : in[i])) std::abort();
  }
  return 0;
}
