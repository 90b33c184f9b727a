#include "rw/render/host/classic.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "rw/core/text.hpp"

namespace rw_render::classic {

namespace {
// Bit 7: a look is stored; bits 0-2: water, sky, lighting.
constexpr std::uint8_t kStored = 0x80;
std::atomic<std::uint8_t> g_look{0};
std::once_flag g_env_once;

std::uint8_t to_byte(std::uint32_t packed) {
  const ClassicLook look = ClassicLook::unpack(packed);
  return static_cast<std::uint8_t>(kStored | (look.water ? 1 : 0) | (look.sky ? 2 : 0) | (look.lighting ? 4 : 0));
}
std::uint32_t from_byte(std::uint8_t byte) {
  return ClassicLook{(byte & 1) != 0, (byte & 2) != 0, (byte & 4) != 0}.packed();
}
}  // namespace

std::uint32_t ClassicLook::packed() const {
  return (water ? 1u : 0u) | (sky ? 1u << 8 : 0u) | (lighting ? 1u << 16 : 0u);
}

ClassicLook ClassicLook::unpack(std::uint32_t packed) {
  return {(packed & 0xFFu) != 0, ((packed >> 8) & 0xFFu) != 0, ((packed >> 16) & 0xFFu) != 0};
}

std::uint32_t ClassicLook::parse(std::string_view text) {
  ClassicLook look;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(" ,;", start), text.size());
    const std::string token = rw_core::ascii_lower(rw_core::trim(text.substr(start, end - start)));
    if (token == "water") look.water = true;
    else if (token == "sky") look.sky = true;
    else if (token == "light" || token == "lighting") look.lighting = true;
    else if (token == "all" || token == "original") look = {true, true, true};
    start = end + 1;
  }
  return look.packed();
}

void set_classic(std::uint32_t packed) { g_look.store(to_byte(packed), std::memory_order_relaxed); }

std::uint32_t classic() {
  std::uint8_t byte = g_look.load(std::memory_order_relaxed);
  if ((byte & kStored) == 0) {
    // The environment is read once; a look set meanwhile wins.
    std::call_once(g_env_once, [] {
      const char* text = std::getenv("EMBERLANE_CLASSIC");
      const std::uint32_t look =
          text != nullptr && rw_core::valid_utf8(text) ? ClassicLook::parse(text) : ClassicLook{}.packed();
      std::uint8_t expected = 0;
      while ((expected & kStored) == 0 &&
             !g_look.compare_exchange_weak(expected, to_byte(look), std::memory_order_relaxed)) {
      }
    });
    byte = g_look.load(std::memory_order_relaxed);
  }
  return from_byte(byte);
}

}  // namespace rw_render::classic
