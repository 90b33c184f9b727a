// The class facts of condition and action nodes: what kind of node a class
// makes, how often it is tested and what it reads. Packed into 64 bits:
//   bits 0-31  default interval in ticks
//   bits 32-39 kind (0 plain, 1 and, 2 or, 3 event, 4 fresh)
//   bits 40-47 database read (0 none, 1 variable, 2 quest, 3 money)
//   bit 48     once per tick
//   bits 56-63 spend mark
#pragma once

#include <cstdint>
#include <string_view>

namespace rw_scriptapi::pump {

enum class CondKind : std::uint8_t { Plain = 0, And = 1, Or = 2, Event = 3, Fresh = 4 };
enum class DbRead : std::uint8_t { None = 0, Var = 1, Quest = 2, Copper = 3 };

std::uint64_t facts_of(std::string_view class_name) noexcept;
// The five classes that wait for an event instead of testing the world.
bool is_event(std::string_view class_name) noexcept;

constexpr std::uint32_t default_interval(std::uint64_t facts) noexcept {
  return static_cast<std::uint32_t>(facts);
}
constexpr CondKind kind_of(std::uint64_t facts) noexcept {
  return static_cast<CondKind>((facts >> 32) & 0xFF);
}
constexpr DbRead db_read_of(std::uint64_t facts) noexcept { return static_cast<DbRead>((facts >> 40) & 0xFF); }
constexpr bool once_per_tick(std::uint64_t facts) noexcept { return ((facts >> 48) & 1) != 0; }
constexpr std::uint8_t spend_of(std::uint64_t facts) noexcept { return static_cast<std::uint8_t>(facts >> 56); }

}  // namespace rw_scriptapi::pump
