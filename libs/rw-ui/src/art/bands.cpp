// Row bands: packing a texture's bytes into zstd frames, unpacking a band on
// demand and releasing unpacked bands that have not been used for a while.
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "rw/ui/art/texture.hpp"

namespace rw_ui {

namespace {

constexpr std::uint64_t kNoOverride = ~std::uint64_t{0};
constexpr std::uint64_t kBandBytes = 1u << 20;     // at most 1 MiB of texels a band...
constexpr std::uint32_t kOneRowWidth = 1u << 18;    // ...or one row of a wider texture
constexpr std::size_t kMaxWorkers = 4;
constexpr std::size_t kRunsForWorkers = 8;
constexpr std::uint64_t kIdleMs = 4000;
constexpr std::uint64_t kTrimEveryMs = 1000;

std::atomic<std::uint64_t> clock_override{kNoOverride};

// Numbers the bands of the process.
std::atomic<std::uint64_t> NEXT_BAND{0};

// Every banded storage made and still registered; only `trim_bands` walks it.
struct Registry {
  std::mutex lock;
  std::vector<std::weak_ptr<const BandedShared>> entries;
};
Registry& REGISTRY() {
  static Registry registry;
  return registry;
}

// `clock_ms` of the last trim.
std::atomic<std::uint64_t> LAST{0};

using Frame = std::optional<Bytes>;

// One zstd frame at level 1 per run, on the calling thread.
void compress_runs(std::span<const std::span<const std::uint8_t>> runs, std::span<Frame> out) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  if (ctx == nullptr) return;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Bytes frame(ZSTD_compressBound(runs[i].size()));
    const std::size_t got = ZSTD_compressCCtx(ctx, frame.data(), frame.size(), runs[i].data(), runs[i].size(), 1);
    if (ZSTD_isError(got)) continue;
    frame.resize(got);
    frame.shrink_to_fit();
    out[i] = std::move(frame);
  }
  ZSTD_freeCCtx(ctx);
}

std::size_t available_processors() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace

std::uint64_t clock_ms() {
  static const auto start = std::chrono::steady_clock::now();
  const std::uint64_t fixed = clock_override.load(std::memory_order_relaxed);
  if (fixed != kNoOverride) return fixed;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

namespace testing {
void set_clock_ms(std::optional<std::uint64_t> ms) {
  clock_override.store(ms.value_or(kNoOverride), std::memory_order_relaxed);
}
}  // namespace testing

std::shared_ptr<const Bytes> Band::data(std::size_t unpacked_len) const {
  last_used_.store(clock_ms(), std::memory_order_relaxed);
  {
    std::shared_lock read(lock_);
    if (unpacked_) return unpacked_;
  }
  std::unique_lock write(lock_);
  if (unpacked_) return unpacked_;
  auto bytes = std::make_shared<Bytes>(unpacked_len);
  const std::size_t got = ZSTD_decompress(bytes->data(), bytes->size(), packed.data(), packed.size());
  // A broken frame reads as transparent black; a short one is padded with zeros.
  if (ZSTD_isError(got)) std::fill(bytes->begin(), bytes->end(), std::uint8_t{0});
  unpacked_ = bytes;
  return unpacked_;
}

bool Band::held() const {
  std::shared_lock read(lock_);
  return unpacked_ != nullptr;
}

void Band::release_if_idle(std::uint64_t cutoff) const {
  if (last_used() >= cutoff) return;
  std::unique_lock write(lock_, std::try_to_lock);
  if (!write.owns_lock()) return;
  unpacked_.reset();
}

std::optional<Banded> Banded::pack(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t row = std::uint64_t{width} * 4;
  if (row == 0 || rgba.empty()) return std::nullopt;
  const std::uint64_t rows =
      width > kOneRowWidth ? 1 : std::min<std::uint64_t>(kBandBytes / row, std::max<std::uint32_t>(height, 1));
  const std::uint64_t run_len = row * rows;

  std::vector<std::span<const std::uint8_t>> runs;
  for (std::uint64_t at = 0; at < rgba.size(); at += run_len) {
    runs.push_back(rgba.subspan(at, std::min<std::uint64_t>(run_len, rgba.size() - at)));
  }

  std::vector<Frame> frames(runs.size());
  const std::size_t processors = available_processors();
  if (runs.size() >= kRunsForWorkers && processors > 1) {
    const std::size_t workers = std::min(processors, kMaxWorkers);
    const std::size_t group = (runs.size() + workers - 1) / workers;
    std::vector<std::jthread> threads;
    for (std::size_t first = 0; first < runs.size(); first += group) {
      const std::size_t n = std::min(group, runs.size() - first);
      threads.emplace_back([&runs, &frames, first, n] {
        compress_runs(std::span(runs).subspan(first, n), std::span(frames).subspan(first, n));
      });
    }
    threads.clear();  // joins every worker
  } else {
    compress_runs(runs, frames);
  }

  std::uint64_t total = 0;
  for (const Frame& f : frames) {
    if (!f) return std::nullopt;
    total += f->size();
  }
  if (3 * total > 2 * std::uint64_t{rgba.size()}) return std::nullopt;

  const std::uint64_t now = clock_ms();
  auto shared = std::make_shared<BandedShared>(frames.size());
  shared->rows_per_band = static_cast<std::uint32_t>(rows);
  // Consecutive ids, which lets a texel read find the band it read last.
  const std::uint64_t first_id = NEXT_BAND.fetch_add(frames.size(), std::memory_order_relaxed);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Band& band = shared->bands[i];
    band.packed = std::move(*frames[i]);
    band.id = first_id + i;
    band.set_last_used(now);
  }
  {
    Registry& registry = REGISTRY();
    std::lock_guard guard(registry.lock);
    registry.entries.push_back(shared);
  }
  return Banded{std::move(shared)};
}

void trim_bands() {
  const std::uint64_t now = clock_ms();
  std::uint64_t last = LAST.load();
  if (now < last || now - last < kTrimEveryMs) return;
  if (!LAST.compare_exchange_strong(last, now)) return;
  if (now < kIdleMs) return;
  const std::uint64_t cutoff = now - kIdleMs;

  Registry& registry = REGISTRY();
  std::lock_guard guard(registry.lock);
  std::erase_if(registry.entries, [cutoff](const std::weak_ptr<const BandedShared>& entry) {
    const std::shared_ptr<const BandedShared> shared = entry.lock();
    if (!shared) return true;
    for (const Band& band : shared->bands) band.release_if_idle(cutoff);
    return false;
  });
}

}  // namespace rw_ui
