#include "rw/game/direction.hpp"

#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"

namespace rw_game::direction {

namespace {

std::uint32_t magnitude(std::int32_t v) noexcept {
  const auto u = static_cast<std::uint32_t>(v);
  return v < 0 ? 0u - u : u;
}

}  // namespace

Direction facing_from_delta(std::int32_t dx, std::int32_t dy) noexcept {
  if (dy == 0) return dx > 0 ? 0 : dx < 0 ? 4 : 6;
  if (dx == 0) return dy > 0 ? 6 : 2;
  // Bearing 0..256: 0 along +y, 64 along +x, 128 along -y, 192 along -x.
  // Magnitudes up to 2^31 times 32 need 64 bits.
  const std::uint64_t ax = magnitude(dx);
  const std::uint64_t ay = magnitude(dy);
  std::uint64_t b = 0;
  if (dx > 0 && dy > 0) {
    b = ax < ay ? 32 * ax / ay : 64 - 32 * ay / ax;
  } else if (dx > 0) {
    b = ax < ay ? 128 - 32 * ax / ay : 64 + 32 * ay / ax;
  } else if (dy < 0) {
    b = ax < ay ? 128 + 32 * ax / ay : 192 - 32 * ay / ax;
  } else {
    b = ay > ax ? 256 - 32 * ax / ay : 192 + 32 * ay / ax;
  }
  if (b <= 16 || b >= 241) return 6;
  if (b <= 48) return 7;
  if (b <= 80) return 0;
  if (b <= 112) return 1;
  if (b <= 144) return 2;
  if (b <= 176) return 3;
  if (b <= 208) return 4;
  return 5;
}


std::string hex_text(const PathCode& code) { return rw_core::cat("PathCode(", rw_core::hex(code.value), ")"); }

}  // namespace rw_game::direction
