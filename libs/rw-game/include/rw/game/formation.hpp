// Formations of figures (data only).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "rw/core/debug.hpp"
#include "rw/game/direction.hpp"
#include "rw/view/vocab.hpp"

namespace rw_game::formation {

using rw_view::vocab::Cell;

struct Member {
  std::pair<std::int32_t, std::int32_t> offset{};  // 1/65,536 cell
  std::pair<std::int32_t, std::int32_t> slot{};
  bool refresh = false;
  bool operator==(const Member&) const = default;
};
RW_DEBUG_RECORD(Member, offset, slot, refresh)

struct Formation {
  std::uint16_t id = 0;
  Cell leader;  // the reference cell
  Cell target;
  std::uint16_t countdown = 0;
  std::uint16_t fraction = 0;
  direction::PathCode path;
  std::uint8_t last_step = 0;
  std::uint8_t heading = 0;
  std::uint8_t flags = 0;
  std::uint8_t kind = 0;
  std::uint8_t mode = 0;
  std::uint16_t field_2a = 0;
  std::map<std::uint16_t, Member> members;
  std::deque<std::uint8_t> history;
  std::vector<std::uint32_t> route;
  bool operator==(const Formation&) const = default;
};
RW_DEBUG_RECORD(Formation, id, leader, target, countdown, fraction, path, last_step, heading, flags, kind, mode,
                field_2a, members, history, route)

struct Formations {
  std::map<std::uint16_t, Formation> map;
  std::uint16_t last_id = 0;
  std::uint8_t pace = 0;
  std::uint8_t table = 0;
  bool operator==(const Formations&) const = default;
};
RW_DEBUG_RECORD(Formations, map, last_id, pace, table)

}  // namespace rw_game::formation
