#include "rw/render/scene/art_verdicts.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "rw/assets/gamedata_textures.hpp"
#include "rw/core/text.hpp"
#include "rw/image/block.hpp"
#include "rw/image/detect.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/black_sheet.hpp"
#include "rw/render/scene/build_threads.hpp"
#include "rw/render/scene/texture_names.hpp"
#include "util/env.hpp"
#include "util/thread.hpp"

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

namespace {

// One worker's range of the sorted names: each name's verdicts go into the
// shared map (absent ones too), then the worker's tally into the job's.
void classify_range(const Art& art, const std::vector<std::string>& names, std::size_t first, std::size_t last,
                    SharedVerdicts& map, VerdictJob& job) {
  try {
    for (std::size_t i = first; i < last; ++i) {
      auto verdicts = art.verdicts_of_file(names[i]);
      const std::lock_guard lock(map.mutex);
      map.map.insert_or_assign(names[i], std::move(verdicts));
    }
  } catch (...) {
    // A failing worker loses the rest of its range; the names stay unexamined.
  }
  const TextureLoadStats tally = std::exchange(art.load_stats, {});
  const std::lock_guard lock(job.mutex);
  job.tally.merge(tally);
}

}  // namespace

void Art::prefetch_verdicts(std::vector<std::string> names) const {
  if (names.empty() || util::env_present("EMBERLANE_NO_TEXTURE_PREFETCH") ||
      util::env_present("EMBERLANE_NO_VERDICT_AHEAD"))
    return;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  finish_verdict_read_ahead();
  auto map = std::make_shared<SharedVerdicts>();
  prefetched_verdicts = map;
  const std::size_t workers = std::min(live::scene_build_threads(), names.size());
  auto job = std::make_shared<VerdictJob>();
  verdict_job = job;
  std::vector<Art> clones;
  clones.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) clones.push_back(detached());
  auto shared_names = std::make_shared<const std::vector<std::string>>(std::move(names));
  try {
    std::thread thread([clones = std::move(clones), shared_names, map, job]() mutable {
      util::set_thread_name("verdicts");
      const std::size_t count = shared_names->size();
      const std::size_t chunk = (count + clones.size() - 1) / clones.size();
      {
        std::vector<std::jthread> running;
        for (std::size_t i = 0; i < clones.size(); ++i) {
          const std::size_t first = std::min(i * chunk, count);
          const std::size_t last = std::min((i + 1) * chunk, count);
          auto work = [&, i, first, last] { classify_range(clones[i], *shared_names, first, last, *map, *job); };
          try {
            running.emplace_back(work);
          } catch (const std::system_error&) {
            work();  // no thread for this range: classify it here
          }
        }
      }
      job->done.store(true, std::memory_order_release);
    });
    thread.detach();
  } catch (const std::system_error&) {
    verdict_job = nullptr;  // no read-ahead; the empty map stays
  }
}

void Art::streamed_verdicts(scene::TextureData& texture) const {
  if (texture.verdicts && (texture.verdicts->black_sheet || texture.verdicts->ground_decal_sheet)) return;
  if (auto stored = take_prefetched_verdicts(texture.name)) {
    if (*stored) texture.verdicts = **stored;
    return;
  }
  const auto source = source_bytes(texture.name);
  const auto* fetched = source.fetched();
  if (fetched == nullptr) return;
  std::vector<std::uint8_t> written;
  const std::vector<std::uint8_t>* bytes = fetched->as_bytes();
  if (bytes == nullptr) {
    auto ktx2 = rw_image::blocks_to_ktx2(*fetched->as_blocks(), 3);
    if (!ktx2) return;
    written = std::move(*ktx2);
    bytes = &written;
  }
  const auto start = std::chrono::steady_clock::now();
  auto verdicts = decoded_verdicts(texture.name, *bytes);
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  verdict_clock::record(static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0)));
  if (verdicts) texture.verdicts = *verdicts;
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
