#include "pending/art_counters.hpp"

#include <mutex>

namespace rw_render::pending {

namespace {
std::mutex g_mutex;
std::function<perf::ArtLoadCounters()> g_source;
}  // namespace

// PENDING(ART_COUNTERS)
perf::ArtLoadCounters art_load_counters() {
  std::function<perf::ArtLoadCounters()> source;
  {
    std::lock_guard lock(g_mutex);
    source = g_source;
  }
  return source ? source() : perf::ArtLoadCounters{};
}

void replace_art_load_counters(std::function<perf::ArtLoadCounters()> source) {
  std::lock_guard lock(g_mutex);
  g_source = std::move(source);
}

}  // namespace rw_render::pending
