// The texture read-ahead: while a map loads, worker threads read the sources
// of the textures it will ask for, in the order given, and hold the results
// until the texture lookup takes them, keeping the bytes held under a budget.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/image/block.hpp"

namespace rw_render::texture_source {

// A texture's source: the bytes of a shipped file, or the block image of its
// converted copy.
struct Fetched {
  std::variant<std::vector<std::uint8_t>, rw_image::BlockImage> value;

  static Fetched bytes(std::vector<std::uint8_t> data) { return {std::move(data)}; }
  static Fetched blocks(rw_image::BlockImage image) { return {std::move(image)}; }
  const std::vector<std::uint8_t>* as_bytes() const { return std::get_if<0>(&value); }
  const rw_image::BlockImage* as_blocks() const { return std::get_if<1>(&value); }
  // File bytes count their length, a block image every level's bytes.
  std::uint64_t size() const;
};

// What reading a source gave: a Fetched, or the text of the failure.
struct Outcome {
  std::variant<Fetched, std::string> value;

  static Outcome failure(std::string text) { return {std::move(text)}; }
  bool ok() const { return value.index() == 0; }
  const Fetched* fetched() const { return std::get_if<0>(&value); }
  const std::string* failure_text() const { return std::get_if<1>(&value); }
  // A failure counts 0.
  std::uint64_t size() const;
};

enum class State : std::uint8_t { Pending, Loading, Ready, Taken };

struct Slot {
  std::string name;
  State state = State::Pending;
  bool wanted = false;             // a consumer waits for this slot
  std::optional<Outcome> outcome;  // held while Ready
};

using Loader = std::function<Outcome(const std::string& name)>;

// One read-ahead, shared by the art store values that hold it and by the
// thread that fills it.
class Prefetched {
 public:
  // A repeated name keeps its first slot.
  Prefetched(std::vector<std::string> names, std::uint64_t budget);
  Prefetched(const Prefetched&) = delete;
  Prefetched& operator=(const Prefetched&) = delete;

  // Reads every Pending slot on max(1, min(threads, 32)) workers and returns
  // when they have all ended. The lock is never held while `loader` runs.
  void fill(std::size_t threads, const Loader& loader);
  // The outcome of the name; waits while a worker is reading it. None for a
  // name without a slot, taken before, or not started (it then stays
  // unread), and after a cancel.
  std::optional<Outcome> take(std::string_view name);
  // The outcome only when it is ready now; never waits.
  std::optional<Outcome> take_if_ready(std::string_view name);
  // Drops what is held and stops the workers after the read in hand.
  void cancel();

  std::map<std::string, std::size_t, std::less<>> index;
  std::mutex mutex;  // guards `slots`
  std::vector<Slot> slots;
  std::condition_variable ready;  // every change of a slot notifies all
  std::atomic<std::uint64_t> held{0};
  const std::uint64_t budget;
  std::atomic<bool> cancelled{false};

 private:
  void release_held(std::uint64_t size);
};

// EMBERLANE_TEXTURE_BUDGET_MIB in bytes, 256 MiB when unset or unreadable.
std::uint64_t budget_from_env();
// EMBERLANE_TEXTURE_THREADS clamped to 1..32, 8 when unset or unreadable.
std::size_t threads_from_env();

inline constexpr std::uint64_t kDefaultBudget = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kAsyncBudgetCap = std::uint64_t{64} << 20;
inline constexpr std::size_t kDefaultThreads = 8;
inline constexpr std::size_t kMaxThreads = 32;

}  // namespace rw_render::texture_source
