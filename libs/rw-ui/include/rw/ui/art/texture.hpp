// The decoded pictures that UI art is drawn from on the CPU: RGBA texels with
// clamped reads and the two alpha-weighted filters of skin sampling. A large
// texture may be packed into row bands of zstd frames; a band is unpacked on
// first use and released again by `trim_bands` once it has gone unused for
// four seconds. Readers see the same texels either way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <variant>
#include <vector>

namespace rw_ui {

using Bytes = std::vector<std::uint8_t>;

// One axis of a bilinear sample: `hi` weighs `frac`, `lo` weighs 1 - `frac`.
struct AxisTap {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  float frac = 0.0f;
};

// One band of rows: a zstd frame of its texel bytes and, while it is in use,
// the unpacked bytes.
class Band {
 public:
  Band() = default;
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;

  Bytes packed;          // one zstd frame
  std::uint64_t id = 0;  // unique in the process

  // The unpacked bytes (`unpacked_len` of them), unpacking the frame when no
  // copy is held; a frame that does not unpack reads as zero bytes. Marks the
  // band used now.
  std::shared_ptr<const Bytes> data(std::size_t unpacked_len) const;
  // Whether an unpacked copy is held.
  bool held() const;
  // `clock_ms` of the last `data` call (of the packing for a band not read yet).
  std::uint64_t last_used() const { return last_used_.load(std::memory_order_relaxed); }
  void set_last_used(std::uint64_t ms) { last_used_.store(ms, std::memory_order_relaxed); }
  // Drops the unpacked copy when the band was last used before `cutoff` and
  // its lock is free right now; a busy band is left alone.
  void release_if_idle(std::uint64_t cutoff) const;

 private:
  mutable std::shared_mutex lock_;
  mutable std::shared_ptr<const Bytes> unpacked_;
  mutable std::atomic<std::uint64_t> last_used_{0};
};

struct BandedShared {
  explicit BandedShared(std::size_t band_count) : bands(band_count) {}

  std::vector<Band> bands;         // in row order
  std::uint32_t rows_per_band = 0; // the last band may hold fewer
};

// Banded storage: shared with `trim_bands` through a weak registration.
struct Banded {
  std::shared_ptr<const BandedShared> shared;

  // The texel bytes of a `width` x `height` picture cut into bands of at most
  // 1 MiB (or one row) and packed at zstd level 1, or nothing when a band
  // fails to pack or the frames would save less than a third.
  static std::optional<Banded> pack(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
};

// All texels of a texture: a view of the stored bytes of plain storage, or an
// assembled copy of banded storage.
class RgbaBytes {
 public:
  explicit RgbaBytes(std::span<const std::uint8_t> view) : view_(view) {}
  explicit RgbaBytes(Bytes owned) : owned_(std::move(owned)), view_(owned_) {}
  RgbaBytes(RgbaBytes&&) = default;  // a moved vector keeps its buffer
  RgbaBytes(const RgbaBytes&) = delete;
  RgbaBytes& operator=(const RgbaBytes&) = delete;
  RgbaBytes& operator=(RgbaBytes&&) = delete;

  std::span<const std::uint8_t> bytes() const { return view_; }
  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }

 private:
  Bytes owned_;
  std::span<const std::uint8_t> view_;
};

class Texture {
 public:
  // Plain storage, `scale` 0; nothing for a zero side, a byte count other
  // than width x height x 4, or 2^62 texels or more.
  static std::optional<Texture> from_rgba(std::uint32_t width, std::uint32_t height, Bytes rgba);

  // The texel (R in the low byte, A in the high byte) at the coordinates
  // clamped to the picture; 0 for bytes beyond the storage.
  std::uint32_t texel(std::uint32_t x, std::uint32_t y) const;
  RgbaBytes rgba() const;
  // Alpha-weighted bilinear filter of four texels; transparent black when
  // they carry no alpha.
  std::uint32_t bilinear(const AxisTap& xs, const AxisTap& ys) const;
  // Alpha-weighted mean of the four bilinear samples at xs x ys.
  std::uint32_t sample_area_taps(const std::array<AxisTap, 2>& xs, const std::array<AxisTap, 2>& ys) const;
  // This texture in banded storage when packing pays; unchanged otherwise.
  Texture packed() &&;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint64_t byte_len() const { return byte_len_; }
  // 0 as decoded; for an HD sheet standing in for a shipped one, how many
  // times larger it is.
  std::uint32_t scale() const { return scale_; }
  void set_scale(std::uint32_t scale) { scale_ = scale; }
  // The bands of banded storage; nullptr for plain storage.
  const BandedShared* banded() const;

 private:
  Texture(std::uint32_t width, std::uint32_t height, Bytes rgba);

  std::variant<Bytes, Banded> pixels_;
  std::uint64_t byte_len_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t scale_ = 0;
};

// Milliseconds since the first call, from a monotonic clock.
std::uint64_t clock_ms();

// Releases the unpacked copies of bands unused for more than 4,000 ms; runs
// at most once a second (the front calls it every frame).
void trim_bands();

namespace testing {
// Makes `clock_ms` answer `ms` until called again; nothing restores the real
// clock. For tests of the band release.
void set_clock_ms(std::optional<std::uint64_t> ms);
}  // namespace testing

}  // namespace rw_ui
