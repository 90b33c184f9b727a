// Cut-out edges: the process-wide table of shipped texture widths (from which
// the renderer learns at which mip level an HD copy has the shipped width),
// the cut-out edge smoothing settings the renderer reads every frame, and the
// cut-out mask tests of the texture tools.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rw_render::cutout {

namespace widths {

// Shipped widths by texture key, guarded by one mutex held for one lookup or
// one insertion at a time. Grows for the whole process; values may be
// replaced, never removed.
struct WidthTable {
  std::mutex mutex;
  std::map<std::string, std::uint32_t, std::less<>> widths;
};
extern WidthTable WIDTHS;

// A texture file's key: the name after its last '/' or '\', cut at its last
// '.', ASCII letters lower-cased; a name without '.' stays whole.
std::string key(std::string_view file_name);

}  // namespace widths

// Whether cut-out edge smoothing may be used at all: false only when
// EMBERLANE_CUTOUT_EDGE holds exactly "0" (absent, not UTF-8, "00", "0 " or
// empty all allow it). Read once, on first use; later changes of the
// variable have no effect. (It sits beside OVERRIDE rather than in a nested
// namespace because `smooth` names the function that reads it.)
struct AllowedSetting {
  bool get() const;
};
extern const AllowedSetting ALLOWED;

// Forced smoothing choice: 0 none (the renderer decides), 1 off, 2 on.
extern std::atomic<std::uint8_t> OVERRIDE;
// Whether sheets are smoothed too.
extern std::atomic<bool> SHEETS;

// Records `width` as the shipped width of the file's key (replacing an
// earlier one); a width of 0 is ignored.
void note_shipped_width(std::string_view file_name, std::uint32_t width);
bool shipped_width_known(std::string_view file_name);
// The mip level at which a copy `width` texels wide has the shipped width:
// log2(width / shipped) for a power-of-two ratio, else 0 (also when no width
// is known, it is 0, not smaller than `width`, or does not divide it).
std::uint32_t outline_level(std::string_view file_name, std::uint32_t width);

void set_smooth(std::optional<bool> value);
void set_smooth_sheets(bool value);
// The value of ALLOWED, read on first call.
bool smooth();

// At least one texel of alpha 0 and one of alpha 255.
bool is_cut_out_mask(std::span<const std::uint8_t> rgba);
// The number of hidden shipped texels whose footprint in the HD copy holds a
// texel of alpha above 4; 0 when sizes mismatch, the shipped texture is no
// cut-out mask, or the HD size is not a whole multiple of the shipped one.
std::size_t cut_out_mask_spill_count(std::span<const std::uint8_t> hd, std::uint32_t hd_width,
                                     std::uint32_t hd_height, std::span<const std::uint8_t> shipped,
                                     std::uint32_t shipped_width, std::uint32_t shipped_height);
bool cut_out_mask_spills(std::span<const std::uint8_t> hd, std::uint32_t hd_width, std::uint32_t hd_height,
                         std::span<const std::uint8_t> shipped, std::uint32_t shipped_width,
                         std::uint32_t shipped_height);
// The black-sheet texel test, for the texture tools.
bool is_black_sheet_cut_out(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace rw_render::cutout
