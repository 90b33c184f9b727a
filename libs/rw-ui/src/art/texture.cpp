// Texel reads and the alpha-weighted filters of a UI texture.
#include <algorithm>
#include <cmath>

#include "rw/ui/art/texture.hpp"

namespace rw_ui {

namespace {

constexpr std::uint64_t kMaxTexels = std::uint64_t{1} << 62;
constexpr std::uint64_t kPackFrom = 32768;  // bytes; smaller textures stay plain

// i / 255 for every alpha byte.
constexpr std::array<float, 256> kUnit = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(i) / 255.0f;
  return t;
}();

// The band this thread read last: its id and its bytes, which LAST_BAND
// keeps readable after a trim. The fast path touches only the plain values.
thread_local std::uint64_t last_id = 0;
thread_local const Bytes* last_bytes = nullptr;
thread_local bool last_gone = false;  // the thread is ending
struct LastBand {
  std::shared_ptr<const Bytes> bytes;
  ~LastBand() {
    last_gone = true;
    last_bytes = nullptr;
  }
};
thread_local LastBand LAST_BAND;

std::uint32_t load_texel(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t channel(std::uint32_t texel, int c) { return (texel >> (8 * c)) & 0xFF; }

// Rounded half away from zero and limited to 0..255 (NaN gives 0).
std::uint32_t round_byte(float v) {
  const float r = std::trunc(v + std::copysign(0.49999997f, v));
  if (!(r > 0.0f)) return 0;
  if (r >= 255.0f) return 255;
  return static_cast<std::uint32_t>(r);
}

std::uint32_t pack_texel(const float (&rgb)[3], float alpha) {
  return round_byte(rgb[0]) | round_byte(rgb[1]) << 8 | round_byte(rgb[2]) << 16 | round_byte(alpha) << 24;
}

// The four texels, weighed by weight x alpha: colour divided by the summed
// weight, alpha = `alpha_of(summed weight)`.
template <class AlphaOf>
std::uint32_t alpha_weighted(const std::array<std::uint32_t, 4>& texels, const std::array<float, 4>& weights,
                             AlphaOf alpha_of) {
  float sum = 0.0f;
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 4; ++i) {
    const float wa = weights[i] * kUnit[texels[i] >> 24];
    sum += wa;
    for (int c = 0; c < 3; ++c) rgb[c] += wa * static_cast<float>(channel(texels[i], c));
  }
  if (sum <= 0.0f) return 0;
  for (float& c : rgb) c /= sum;
  return pack_texel(rgb, alpha_of(sum));
}

}  // namespace

Texture::Texture(std::uint32_t width, std::uint32_t height, Bytes rgba)
    : pixels_(std::move(rgba)), width_(width), height_(height) {
  byte_len_ = std::get<Bytes>(pixels_).size();
}

std::optional<Texture> Texture::from_rgba(std::uint32_t width, std::uint32_t height, Bytes rgba) {
  const std::uint64_t texels = std::uint64_t{width} * height;
  if (texels >= kMaxTexels) return std::nullopt;
  if (width == 0 || height == 0 || rgba.size() != texels * 4) return std::nullopt;
  return Texture(width, height, std::move(rgba));
}

const BandedShared* Texture::banded() const {
  const Banded* b = std::get_if<Banded>(&pixels_);
  return b != nullptr ? b->shared.get() : nullptr;
}

std::uint32_t Texture::texel(std::uint32_t x, std::uint32_t y) const {
  x = std::min(x, width_ - 1);
  y = std::min(y, height_ - 1);
  if (const Bytes* plain = std::get_if<Bytes>(&pixels_)) {
    const std::uint64_t at = (std::uint64_t{y} * width_ + x) * 4;
    if (at + 4 > plain->size()) return 0;
    return load_texel(plain->data() + at);
  }
  const BandedShared& shared = *std::get<Banded>(pixels_).shared;
  if (shared.bands.empty()) return 0;
  const std::uint64_t per_band = std::max<std::uint32_t>(shared.rows_per_band, 1);
  auto read = [&](const Bytes& bytes, std::uint64_t row) {
    const std::uint64_t at = (x + std::uint64_t{width_} * row) * 4;
    return at + 4 > bytes.size() ? 0 : load_texel(bytes.data() + at);
  };
  // Row-by-row reads stay in the band read last: the bands of one texture
  // have consecutive ids, so no division finds it.
  if (last_bytes != nullptr) {
    const std::uint64_t last = last_id - shared.bands.front().id;
    const std::uint64_t row = y - last * per_band;  // wraps above the band
    if (last < shared.bands.size() && row < per_band) return read(*last_bytes, row);
  }
  const std::uint64_t b = y / per_band;
  if (b >= shared.bands.size()) return 0;
  const Band& band = shared.bands[b];
  const std::uint64_t row = y % per_band;
  const std::uint64_t rows = std::min<std::uint64_t>(per_band, height_ - b * per_band);
  const auto len = static_cast<std::size_t>(std::uint64_t{width_} * rows * 4);
  if (last_gone) return read(*band.data(len), row);
  LAST_BAND.bytes = band.data(len);
  last_bytes = LAST_BAND.bytes.get();
  last_id = band.id;
  return read(*last_bytes, row);
}

RgbaBytes Texture::rgba() const {
  if (const Bytes* plain = std::get_if<Bytes>(&pixels_)) return RgbaBytes(std::span<const std::uint8_t>(*plain));
  const BandedShared& shared = *std::get<Banded>(pixels_).shared;
  const std::uint64_t per_band = std::max<std::uint32_t>(shared.rows_per_band, 1);
  Bytes out;
  out.reserve(static_cast<std::size_t>(byte_len_));
  for (std::size_t b = 0; b < shared.bands.size(); ++b) {
    const std::uint64_t first = b * per_band;
    const std::uint64_t rows = first < height_ ? std::min<std::uint64_t>(per_band, height_ - first) : 0;
    const auto bytes = shared.bands[b].data(static_cast<std::size_t>(std::uint64_t{width_} * rows * 4));
    out.insert(out.end(), bytes->begin(), bytes->end());
  }
  return RgbaBytes(std::move(out));
}

std::uint32_t Texture::bilinear(const AxisTap& xs, const AxisTap& ys) const {
  const std::array<std::uint32_t, 4> texels = {texel(xs.lo, ys.lo), texel(xs.hi, ys.lo), texel(xs.lo, ys.hi),
                                               texel(xs.hi, ys.hi)};
  const float fx = xs.frac, fy = ys.frac;
  const std::array<float, 4> weights = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
  return alpha_weighted(texels, weights, [](float sum) { return sum * 255.0f; });
}

std::uint32_t Texture::sample_area_taps(const std::array<AxisTap, 2>& xs, const std::array<AxisTap, 2>& ys) const {
  const std::array<std::uint32_t, 4> samples = {bilinear(xs[0], ys[0]), bilinear(xs[1], ys[0]),
                                                bilinear(xs[0], ys[1]), bilinear(xs[1], ys[1])};
  return alpha_weighted(samples, {1.0f, 1.0f, 1.0f, 1.0f}, [](float sum) { return sum * 255.0f * 0.25f; });
}

Texture Texture::packed() && {
  if (std::holds_alternative<Banded>(pixels_) || byte_len_ < kPackFrom) return std::move(*this);
  std::optional<Banded> banded = Banded::pack(std::get<Bytes>(pixels_), width_, height_);
  if (banded) pixels_ = std::move(*banded);
  return std::move(*this);
}

}  // namespace rw_ui
