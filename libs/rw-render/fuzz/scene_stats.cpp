// Scene statistics read back from JSON text, as capture metadata holds them:
// either form, any member order, any value types. A record that reads must
// write and read back to itself. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/core/fatal.hpp"
#include "rw/core/json_write.hpp"
#include "rw/render/scene/stats_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stats = rw_render::scene::read_scene_stats(text);
  if (!stats) return 0;
  rw_core::json::PrettyWriter out;
  rw_render::scene::write_scene_stats(out, *stats);
  auto again = rw_render::scene::read_scene_stats(out.text());
  if (!again || !(*again == *stats)) rw_core::fatal("scene statistics do not read back as written");
  return 0;
}
