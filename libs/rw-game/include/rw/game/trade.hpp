// Merchant state of the world (data only).
#pragma once

#include <cstdint>
#include <map>
#include <variant>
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

// A purchase or sale that took place: the price of one item, the whole
// price, the item and how many changed hands.
struct Deal {
  std::uint32_t unit = 0;
  std::uint32_t total = 0;
  std::uint16_t item = 0;
  std::uint8_t count = 0;
  bool operator==(const Deal&) const = default;
};
RW_DEBUG_RECORD(Deal, unit, total, item, count)

// The deal, or the code of the refusal.
using TradeResult = std::variant<Deal, std::uint8_t>;

struct TradeState {
  std::map<std::uint16_t, std::map<std::uint16_t, std::uint16_t>> stock;  // merchant -> item -> count
  std::vector<TradeEvent> events;                                         // the tick's output
};

}  // namespace rw_game::trade
