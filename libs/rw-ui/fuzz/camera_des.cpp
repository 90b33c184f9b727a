// Reads arbitrary text as a portrait camera table and looks up each line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/ui/art/model_camera.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rw_ui::ModelCameras table = rw_ui::ModelCameras::parse(text);
  std::size_t found = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (auto name = rw_ui::modelcam::field(line, "name")) found += table.find(*name) != nullptr;
    start = end + 1;
  }
  if (found > size) __builtin_trap();
  return 0;
}
