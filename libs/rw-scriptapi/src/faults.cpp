#include "rw/scriptapi/faults.hpp"

#include <limits>

#include "rw/lua/error.hpp"

namespace rw_scriptapi {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kTracebackFrames = 4;

std::string first_text(const Fault& f) { return "lua error: " + f.at() + ": " + f.message; }

}  // namespace

Fault Fault::of(std::string script, const rw_lua::error::LuaError& error) {
  Fault f;
  if (auto loc = error.location()) {
    f.file = std::move(loc->first);
    f.line = loc->second;
  }
  f.script = std::move(script);
  f.message = error.message();
  const auto& frames = error.traceback();
  for (std::size_t i = 0; i < frames.size() && i < kTracebackFrames; ++i) f.traceback.push_back(frames[i].describe());
  f.host = error.note();
  return f;
}

std::string Fault::at() const {
  if (!file.empty()) return line != 0 ? file + ":" + std::to_string(line) : file;
  return line != 0 ? "line " + std::to_string(line) : std::string("unlocated");
}

std::string Fault::message_text() const {
  std::string out = first_text(*this);
  if (host) out += "\n  in host call `" + *host + "'";
  out += "\n  while running " + script;
  if (!traceback.empty()) {
    out += "\n  traceback: ";
    for (std::size_t i = 0; i < traceback.size(); ++i) {
      if (i != 0) out += " <- ";
      out += traceback[i];
    }
  }
  return out;
}

std::optional<std::string> Faults::report(const Fault& fault) {
  Place place{fault.file, fault.line};
  auto it = counts.find(place);
  if (it == counts.end()) {
    if (counts.size() >= kMaxPlaces) {
      if (over != kMax64) ++over;
      return std::nullopt;
    }
    it = counts.emplace(place, Count{}).first;
  }
  Count& c = it->second;
  ++c.total;
  if (c.shown != 0) {
    firsts.try_emplace(place, first_text(fault));
    pending.insert(std::move(place));
    return std::nullopt;
  }
  c.shown = c.total;
  std::string full = fault.message_text();
  push_feed(Message{full, false});
  firsts.insert_or_assign(std::move(place), first_text(fault));
  return full;
}

std::vector<Message> Faults::flush(std::uint64_t now, bool force) {
  const bool due = force || now >= next_flush;
  std::vector<Message> out;
  if (over != 0) {
    if (!due) return out;
    out.push_back(Message{"lua error: " + std::to_string(over) + " further failures at places beyond the " +
                              std::to_string(kMaxPlaces) + " the console tracks (counted, not shown)",
                          true});
    over = 0;
  }
  if (!pending.empty() && due) {
    next_flush = now > kMax64 - kFlushTicks ? kMax64 : now + kFlushTicks;
    std::set<Place> places;
    places.swap(pending);
    for (const Place& place : places) {
      auto it = counts.find(place);
      if (it == counts.end() || it->second.total <= it->second.shown) continue;
      Count& c = it->second;
      auto first = firsts.find(place);
      std::string text = first != firsts.end() ? first->second : std::string("lua error");
      text += " (" + std::to_string(c.total - c.shown) + " more times, " + std::to_string(c.total) + " in all)";
      out.push_back(Message{std::move(text), true});
      c.shown = c.total;
    }
  }
  for (const Message& m : out) push_feed(m);
  return out;
}

void Faults::push_feed(Message message) {
  if (feed.size() >= kFeedSize) {
    feed.erase(feed.begin(), feed.begin() + static_cast<std::ptrdiff_t>(feed.size() - kFeedSize + 1));
  }
  feed.push_back(std::move(message));
}

std::uint64_t Faults::seen_at(const std::string& file, std::uint32_t line) const {
  auto it = counts.find(Place{file, line});
  return it == counts.end() ? 0 : it->second.total;
}

}  // namespace rw_scriptapi
