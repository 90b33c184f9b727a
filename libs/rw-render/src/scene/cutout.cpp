#include "rw/render/scene/cutout.hpp"

#include "rw/render/scene/black_sheet.hpp"
#include "util/env.hpp"

namespace rw_render::cutout {

namespace widths {

WidthTable WIDTHS;

std::string key(std::string_view file_name) {
  const auto slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const auto dot = file_name.rfind('.');
  if (dot != std::string_view::npos) file_name = file_name.substr(0, dot);
  std::string out(file_name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace widths

bool AllowedSetting::get() const {
  static const bool value = !util::env_is("EMBERLANE_CUTOUT_EDGE", "0");
  return value;
}
const AllowedSetting ALLOWED{};

std::atomic<std::uint8_t> OVERRIDE{0};
std::atomic<bool> SHEETS{true};

namespace {
std::optional<std::uint32_t> shipped_width(std::string_view file_name) {
  const auto k = widths::key(file_name);
  const std::lock_guard lock(widths::WIDTHS.mutex);
  const auto it = widths::WIDTHS.widths.find(k);
  if (it == widths::WIDTHS.widths.end()) return std::nullopt;
  return it->second;
}
}  // namespace

void note_shipped_width(std::string_view file_name, std::uint32_t width) {
  if (width == 0) return;
  auto k = widths::key(file_name);
  const std::lock_guard lock(widths::WIDTHS.mutex);
  widths::WIDTHS.widths.insert_or_assign(std::move(k), width);
}

bool shipped_width_known(std::string_view file_name) { return shipped_width(file_name).has_value(); }

std::uint32_t outline_level(std::string_view file_name, std::uint32_t width) {
  const auto shipped = shipped_width(file_name);
  if (!shipped || *shipped == 0 || *shipped >= width || width % *shipped != 0) return 0;
  const std::uint32_t ratio = width / *shipped;
  if ((ratio & (ratio - 1)) != 0) return 0;
  std::uint32_t level = 0;
  while ((1u << level) < ratio) ++level;
  return level;
}

void set_smooth(std::optional<bool> value) {
  OVERRIDE.store(!value ? 0 : (*value ? 2 : 1), std::memory_order_relaxed);
}

void set_smooth_sheets(bool value) { SHEETS.store(value, std::memory_order_relaxed); }

bool smooth() { return ALLOWED.get(); }

bool is_cut_out_mask(std::span<const std::uint8_t> rgba) {
  bool clear = false;
  bool solid = false;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    clear = clear || rgba[i] == 0;
    solid = solid || rgba[i] == 255;
    if (clear && solid) return true;
  }
  return false;
}

std::size_t cut_out_mask_spill_count(std::span<const std::uint8_t> hd, std::uint32_t hd_width,
                                     std::uint32_t hd_height, std::span<const std::uint8_t> shipped,
                                     std::uint32_t shipped_width, std::uint32_t shipped_height) {
  const auto bytes = [](std::uint32_t w, std::uint32_t h) {
    return static_cast<std::uint64_t>(w) * h * 4;
  };
  if (hd.size() != bytes(hd_width, hd_height) || shipped.size() != bytes(shipped_width, shipped_height)) return 0;
  if (!is_cut_out_mask(shipped)) return 0;
  if (shipped_width == 0 || shipped_height == 0 || hd_width % shipped_width != 0 ||
      hd_height % shipped_height != 0)
    return 0;
  const std::size_t sx = hd_width / shipped_width;
  const std::size_t sy = hd_height / shipped_height;
  std::size_t count = 0;
  for (std::size_t r = 0; r < shipped_height; ++r) {
    for (std::size_t c = 0; c < shipped_width; ++c) {
      if (shipped[(r * shipped_width + c) * 4 + 3] != 0) continue;
      bool spills = false;
      for (std::size_t y = r * sy; y < (r + 1) * sy && !spills; ++y)
        for (std::size_t x = c * sx; x < (c + 1) * sx && !spills; ++x)
          spills = hd[(y * hd_width + x) * 4 + 3] > 4;
      if (spills) ++count;
    }
  }
  return count;
}

bool cut_out_mask_spills(std::span<const std::uint8_t> hd, std::uint32_t hd_width, std::uint32_t hd_height,
                         std::span<const std::uint8_t> shipped, std::uint32_t shipped_width,
                         std::uint32_t shipped_height) {
  return cut_out_mask_spill_count(hd, hd_width, hd_height, shipped, shipped_width, shipped_height) > 0;
}

bool is_black_sheet_cut_out(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  return black_sheet::is_black_sheet_texels(rgba, width, height);
}

}  // namespace rw_render::cutout
