// What of the scripting surface the game scripts reached: calls of bound host
// functions, counted no-ops, unbound script-object methods, and the node
// classes the pump carried out or cannot evaluate.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rw_scriptapi {

// One row of the gap list.
struct Gap {
  std::string name;
  std::string kind;  // "recorded no-op", "unbound" or "unevaluated"
  std::uint64_t count = 0;
  std::uint64_t first = 0;  // tick the name was first reached; 0 when none was noted
  bool operator==(const Gap&) const = default;
};

struct Coverage {
  std::map<std::string, std::uint64_t> bound;
  std::map<std::string, std::uint64_t> noop;
  std::map<std::string, std::uint64_t> unbound;
  std::map<std::string, std::uint64_t> unevaluated;
  std::map<std::string, std::uint64_t> fired;
  std::uint64_t now = 0;  // the world tick, written at the start of each pump
  // The tick at which a name was first reached as a gap, whatever its kind.
  std::map<std::string, std::uint64_t> first_tick;
  bool count_fired = false;  // whether the pump counts fired node classes

  void hit_bound(const std::string& name);
  void hit_noop(const std::string& name);
  void hit_unbound(const std::string& name);
  void hit_unevaluated(const std::string& name);
  void hit_fired(const std::string& name);
  // No-ops, unbound methods and unevaluated classes; most reached first,
  // equal counts by name.
  std::vector<Gap> gaps() const;
};

}  // namespace rw_scriptapi
