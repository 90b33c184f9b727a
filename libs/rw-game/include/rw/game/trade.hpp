// Merchant state of the world (data only).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_game::trade {

// One trade of the tick. Its fields arrive with the trade issue.
struct TradeEvent {
  std::uint16_t merchant = 0;
  std::uint16_t player = 0;
  std::uint16_t item = 0;
  bool operator==(const TradeEvent&) const = default;
};
RW_DEBUG_RECORD(TradeEvent, merchant, player, item)

struct TradeState {
  std::map<std::uint16_t, std::map<std::uint16_t, std::uint16_t>> stock;  // merchant -> item -> count
  std::vector<TradeEvent> events;                                         // the tick's output
};

}  // namespace rw_game::trade
