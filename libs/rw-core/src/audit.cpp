#include "rw/core/audit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace rw_core::audit {
namespace {

constexpr const char* kVariable = "EMBERLANE_READ_AUDIT";

enum : int { kUndecided = 0, kOff = 1, kOn = 2 };
std::atomic<int> g_state{kUndecided};

struct Audit {
  std::mutex lock;
  bool poisoned = false;  // a holder failed inside the lock: the audit is a no-op from then on
  std::set<std::pair<std::string, std::optional<std::string>>> seen;
  std::vector<std::pair<std::string, std::string>> misses;
  std::map<std::string, AreaCounts> areas;
  std::map<std::string, std::uint64_t> layers;
  int out = -1;  // -1: no output
};

Audit& instance() {
  // Created once, on first use, and never destroyed: records may still arrive
  // from other threads while the process shuts down.
  static Audit* audit = [] {
    auto* a = new Audit;
    const char* value = std::getenv(kVariable);
    if (value != nullptr && std::string_view(value) == "-") {
      a->out = STDERR_FILENO;
    } else if (value != nullptr && *value != '\0') {
      a->out = ::open(value, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);  // -1: work without output
    }
    return a;
  }();
  return *audit;
}

void write_line(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors are dropped
    done += static_cast<std::size_t>(n);
  }
}

std::string normalise(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view top_of(std::string_view path) {
  std::size_t start = path.find_first_not_of("/\\");
  if (start == std::string_view::npos) return {};
  std::size_t end = path.find_first_of("/\\", start);
  return path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

bool enabled() {
  int state = g_state.load(std::memory_order_relaxed);
  if (state == kUndecided) {
    const char* value = std::getenv(kVariable);
    state = (value != nullptr && *value != '\0') ? kOn : kOff;
    g_state.store(state, std::memory_order_relaxed);
  }
  return state == kOn;
}

void record(std::string_view area, std::string_view path, std::optional<std::string_view> source) {
  if (!enabled()) return;
  std::string normal = normalise(path);
  Audit& a = instance();
  std::lock_guard guard(a.lock);
  if (a.poisoned) return;
  try {
    if (a.seen.size() >= kMaxRecords) return;
    std::string key;
    key.reserve(area.size() + 1 + normal.size());
    key.append(area).append("\t").append(normal);
    std::optional<std::string> src;
    if (source) src.emplace(*source);
    if (!a.seen.emplace(std::move(key), src).second) return;

    std::string counter;
    counter.append(area).append(":").append(top_of(normal));
    AreaCounts& counts = a.areas[counter];
    std::string line;
    if (src) {
      ++counts.hits;
      ++a.layers[*src];
      line.append("HIT\t").append(area).append("\t").append(normal).append("\t").append(*src).append("\n");
    } else {
      ++counts.misses;
      a.misses.emplace_back(std::string(area), normal);
      line.append("MISS\t").append(area).append("\t").append(normal).append("\n");
    }
    if (a.out >= 0) write_line(a.out, line);
  } catch (...) {
    a.poisoned = true;
  }
}

Snapshot snapshot(std::size_t limit) {
  Snapshot snap;
  if (!enabled()) return snap;
  Audit& a = instance();
  std::lock_guard guard(a.lock);
  if (a.poisoned) return snap;
  try {
    for (const auto& [key, counts] : a.areas) {
      snap.hits += counts.hits;
      snap.misses += counts.misses;
    }
    for (std::size_t i = 0; i < a.misses.size() && i < limit; ++i) {
      snap.first_misses.push_back(a.misses[i].first + " " + a.misses[i].second);
    }
    snap.areas = a.areas;
    snap.layers = a.layers;
  } catch (...) {
    a.poisoned = true;
    return Snapshot{};
  }
  return snap;
}

}  // namespace rw_core::audit
