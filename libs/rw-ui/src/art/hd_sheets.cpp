// HD UI sheets in place of the shipped ones, their coverage check, their
// process-wide counters and the sheet cache shared between loaders.
#include "rw/ui/art/hd_sheets.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "rw/core/text.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/ui/art/asset_loader.hpp"
#include "rw/ui/art/texture.hpp"
#include "util/rows.hpp"

namespace rw_ui {

namespace {

constexpr std::uint32_t kAlphaTolerance = 48;

std::atomic<std::uint64_t> HD_SHEETS_SERVED{0};
std::atomic<std::uint64_t> HD_SHEETS_REFUSED{0};
// Nanoseconds reading, decoding and checking; texels decoded.
std::array<std::atomic<std::uint64_t>, 4> HD_NS{};
enum Cost : std::size_t { kRead = 0, kDecode = 1, kCheck = 2, kTexels = 3 };

// Lower-case names already reported as refused.
struct NoteRefused {
  std::mutex lock;
  std::set<std::string, std::less<>> names;
};
NoteRefused& note_refused() {
  static NoteRefused notes;
  return notes;
}

class Timer {
 public:
  // Adds the time since construction to an HD_NS entry.
  void add_to(Cost entry) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    HD_NS[entry].fetch_add(static_cast<std::uint64_t>(ns.count()), std::memory_order_relaxed);
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void refuse(const std::string& lower) {
  {
    NoteRefused& notes = note_refused();
    std::lock_guard guard(notes.lock);
    if (notes.names.insert(lower).second) {
      std::fprintf(stderr, "rw-ui: the HD copy of %s is not the shipped sheet upscaled with its alpha; drawing the shipped one\n",
                   lower.c_str());
    }
  }
  HD_SHEETS_REFUSED.fetch_add(1, std::memory_order_relaxed);
}

// The HD sheet's picture, its rows reversed like a shipped DDS sheet's.
std::optional<Texture> decode_hd(const Bytes& ktx2, bool shipped_dds) {
  auto parsed = rw_image::Ktx2Image::parse_mip0(ktx2);
  if (!parsed.ok()) return std::nullopt;
  const rw_image::BlockImage blocks = std::move(parsed).value().into_block_image();
  auto image = blocks.decode_mip0();
  if (!image.ok()) return std::nullopt;
  return util::texture_of(std::move(image).value(), shipped_dds);
}

}  // namespace

std::shared_ptr<const Texture> SheetCache::get(std::string_view name,
                                               const std::function<std::shared_ptr<const Texture>()>& load) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard guard(lock_);
    auto it = slots_.find(name);
    if (it == slots_.end()) it = slots_.emplace(std::string(name), std::make_shared<Slot>()).first;
    slot = it->second;
  }
  std::lock_guard guard(slot->lock);
  if (std::holds_alternative<SheetSlot::Missing>(slot->slot.state)) return nullptr;
  if (const auto* loaded = std::get_if<SheetSlot::Loaded>(&slot->slot.state)) {
    if (auto texture = loaded->texture.lock()) return texture;
  }
  std::shared_ptr<const Texture> texture = load();
  if (texture) {
    slot->slot.state = SheetSlot::Loaded{texture};
  } else {
    slot->slot.state = SheetSlot::Missing{};
  }
  return texture;
}

bool hd_sheet_matches(const Texture& shipped, const Texture& hd) {
  const std::uint32_t w = shipped.width(), h = shipped.height();
  const std::uint32_t n = hd.width() / std::max<std::uint32_t>(w, 1);
  if (n < 2) return false;
  if (std::uint64_t{w} * n != hd.width() || std::uint64_t{h} * n != hd.height()) return false;

  // The HD texels are read row by row, each row's alphas summed into the
  // blocks of the shipped row it belongs to.
  const std::uint64_t block = std::uint64_t{n} * n;
  std::vector<std::uint64_t> sums(w);
  std::uint64_t mismatches = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint32_t dy = 0; dy < n; ++dy) {
      const std::uint32_t hy = y * n + dy;
      for (std::uint32_t hx = 0; hx < hd.width(); ++hx) sums[hx / n] += hd.texel(hx, hy) >> 24;
    }
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint64_t mean = sums[x] / block;
      const std::uint64_t alpha = shipped.texel(x, y) >> 24;
      if ((mean > alpha ? mean - alpha : alpha - mean) > kAlphaTolerance) ++mismatches;
    }
  }
  // At most 2 %: mismatches x 1000 <= texels x 20.
  return mismatches * 50 <= std::uint64_t{w} * h;
}

std::array<std::uint64_t, 2> hd_sheet_counts() {
  return {HD_SHEETS_SERVED.load(std::memory_order_relaxed), HD_SHEETS_REFUSED.load(std::memory_order_relaxed)};
}

std::array<double, 4> hd_sheet_cost() {
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<double>(HD_NS[i].load(std::memory_order_relaxed)) / 1'000'000.0;
  }
  return out;
}

std::shared_ptr<const Texture> AssetLoader::load_skin(std::string_view name) {
  std::shared_ptr<const Texture> base = texture(name);
  if (!base || !hd_reader_) return base;
  const std::string lower = rw_core::ascii_lower(name);
  if (lower.size() < 3 || !lower.starts_with("ui_")) return base;
  const std::vector<std::string> candidates = texture_candidates(lower);
  for (const std::string& path : candidates) {
    if (source_->overridden(path)) return base;  // art a mod supplies is never replaced
  }

  const Timer reading;
  const std::optional<Bytes> hd_bytes = hd_reader_(lower);
  if (!hd_bytes) return base;
  bool shipped_dds = false;
  for (const std::string& path : candidates) {
    if (source_->read(path)) {
      shipped_dds = util::is_dds_path(path);
      break;
    }
  }
  reading.add_to(kRead);

  const Timer decoding;
  std::optional<Texture> hd = decode_hd(*hd_bytes, shipped_dds);
  decoding.add_to(kDecode);
  if (hd) HD_NS[kTexels].fetch_add(std::uint64_t{hd->width()} * hd->height(), std::memory_order_relaxed);

  const Timer checking;
  if (hd && !hd_sheet_matches(*base, *hd)) hd.reset();
  checking.add_to(kCheck);

  if (!hd) {
    refuse(lower);
    return base;
  }
  hd->set_scale(hd->width() / std::max<std::uint32_t>(base->width(), 1));
  HD_SHEETS_SERVED.fetch_add(1, std::memory_order_relaxed);
  return std::make_shared<const Texture>(std::move(*hd).packed());
}

}  // namespace rw_ui
