// Script faults: Lua errors of the game scripts turned into console texts.
// The first fault at a place (file, line) is shown in full; repeats there are
// counted and summarised at most once per flush interval; places beyond a
// bound are only counted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rw_lua::error {
class LuaError;
}

namespace rw_scriptapi {

struct Fault {
  std::string file;                   // empty when the error carries no place
  std::string script;                 // what was running
  std::string message;                // the Lua error's message
  std::vector<std::string> traceback; // the first four frames' descriptions
  std::optional<std::string> host;    // the host call that raised the error
  std::uint32_t line = 0;             // 0 when the error carries no place

  static Fault of(std::string script, const rw_lua::error::LuaError& error);
  // "file:line", "file", "line N" or "unlocated".
  std::string at() const;
  // The full text shown for the first fault at a place.
  std::string message_text() const;
};

struct Message {
  std::string text;
  bool summary = false;  // a repeat summary or the over-bound note
  bool operator==(const Message&) const = default;
};

struct Count {
  std::uint64_t total = 0;  // faults seen at the place
  std::uint64_t shown = 0;  // faults at the place already accounted for in the feed
  bool operator==(const Count&) const = default;
};

class Faults {
 public:
  using Place = std::pair<std::string, std::uint32_t>;

  static constexpr std::size_t kMaxPlaces = 512;
  static constexpr std::size_t kFeedSize = 256;
  static constexpr std::uint64_t kFlushTicks = 50;

  std::vector<Message> feed;
  std::map<Place, Count> counts;
  std::set<Place> pending;
  std::map<Place, std::string> firsts;
  std::uint64_t over = 0;
  std::uint64_t next_flush = 0;

  // The full text the first time a fault is seen at its place, nothing after.
  std::optional<std::string> report(const Fault& fault);
  // The summaries due at tick `now` (all of them when `force`); they are also
  // appended to the feed.
  std::vector<Message> flush(std::uint64_t now, bool force);
  void push_feed(Message message);
  std::uint64_t seen_at(const std::string& file, std::uint32_t line) const;
};

}  // namespace rw_scriptapi
