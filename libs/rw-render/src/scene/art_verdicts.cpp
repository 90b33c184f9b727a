#include "rw/render/scene/art_verdicts.hpp"

#include <cstdio>
#include <thread>
#include <utility>

#include "rw/assets/gamedata_textures.hpp"
#include "rw/core/text.hpp"
#include "rw/image/detect.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/black_sheet.hpp"
#include "rw/render/scene/texture_names.hpp"
#include "util/env.hpp"

namespace rw_render::art {

namespace verdict_clock {

std::atomic<std::uint64_t> CALLS{0};
std::atomic<std::uint64_t> TOTAL{0};

void record(std::uint64_t nanos) {
  if (!util::env_present("EMBERLANE_VERDICT_LOG")) return;
  const std::uint64_t total = TOTAL.fetch_add(nanos, std::memory_order_relaxed) + nanos;
  const std::uint64_t calls = CALLS.fetch_add(1, std::memory_order_relaxed) + 1;
  if (calls % 100 == 0)
    std::fprintf(stderr, "verdicts: %llu decodes, %.1f ms\n", static_cast<unsigned long long>(calls),
                 static_cast<double>(total) / 1e6);
}

}  // namespace verdict_clock

namespace {
std::atomic<std::int64_t> finish_limit_ms{kVerdictFinishLimit.count()};
}  // namespace

void override_verdict_finish_limit(std::optional<std::chrono::milliseconds> limit) {
  finish_limit_ms.store(limit ? limit->count() : kVerdictFinishLimit.count(), std::memory_order_relaxed);
}

// Waits for the job's workers, polling every millisecond, at most the limit;
// then adds what the job counted into this copy's tally. A job that did not
// finish runs on, and what it counts later is lost.
void Art::finish_verdict_read_ahead() const {
  const auto job = std::exchange(verdict_job, nullptr);
  if (!job) return;
  const auto limit = std::chrono::milliseconds(finish_limit_ms.load(std::memory_order_relaxed));
  const auto start = std::chrono::steady_clock::now();
  while (!job->done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() - start > limit) {
      std::fputs("rw-render: the verdicts read ahead did not finish\n", stderr);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  TextureLoadStats tally;
  {
    const std::lock_guard lock(job->mutex);
    tally = std::exchange(job->tally, {});
  }
  load_stats.merge(tally);
}

bool Art::copy_of_black_sheet(std::string_view name) const {
  if (has_separator(name)) return false;
  if (!curated.has_hd(name)) return false;
  if (const auto recorded = curated.converted_black_sheet(name)) return *recorded;
  const std::string stem = rw_assets::curated_textures::texture_stem(name);
  auto bytes = read(rw_core::cat("texture/", stem, ".dds"));
  if (!bytes) bytes = read(rw_core::cat("texture/", stem, ".tga"));
  if (!bytes) return false;
  const auto picture = rw_image::decode(*bytes);
  if (!picture) return false;
  return black_sheet::is_black_sheet_texels(picture->rgba, picture->width, picture->height);
}

scene::TexelVerdicts Art::with_black_sheet_rule(std::string_view name, scene::TexelVerdicts verdicts) const {
  if (!verdicts.opaque && !verdicts.black_sheet) verdicts.black_sheet = copy_of_black_sheet(name);
  return verdicts;
}

}  // namespace rw_render::art
