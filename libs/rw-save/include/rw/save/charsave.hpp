// The retail character save (chunk 0x1B59): the character's name, the save it
// came from, a timestamp, the 212-byte hero block and the item records. The
// hero block is also the player record of the player database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/save/coverage.hpp"
#include "rw/save/text.hpp"

namespace rw_save {

inline constexpr std::size_t kHeroBlockSize = 212;
inline constexpr std::size_t kPlayerRecordV5Size = 210;
inline constexpr std::size_t kItemRecordSize = 10;
inline constexpr std::uint32_t kMaxItemRecords = 1'048'576;

using HeroBlock = std::array<std::uint8_t, kHeroBlockSize>;

struct Hero {
  struct Triplet {
    std::uint32_t word = 0;
    std::uint16_t half_a = 0;
    std::uint16_t half_b = 0;
    bool operator==(const Triplet&) const = default;
  };

  HeroBlock raw{};  // kept whole and written back as it is
  std::string name;
  std::array<std::uint16_t, 40> name_units{};
  std::uint32_t word_0 = 0;
  std::uint8_t level = 0;
  Triplet triplet;
  std::array<std::uint16_t, 14> base_stats{};
  std::array<std::array<std::uint8_t, 3>, 10> ability_slots{};
  std::uint16_t head = 0;
  std::uint32_t copper = 0;
  std::uint32_t silver = 0;
  std::uint32_t gold = 0;
  std::uint32_t word_ad = 0;
  std::uint16_t half_b1 = 0;
  std::uint16_t half_b3 = 0;
  std::uint32_t word_b5 = 0;
  std::uint32_t xp = 0;
  std::uint8_t ability_points = 0;
  std::uint8_t stat_points = 0;

  // The block split into its fields. The name runs to the first zero unit;
  // surrogate units are dropped from it.
  static Hero from_raw(const HeroBlock& raw);
  static Hero parse(const HeroBlock& raw) { return from_raw(raw); }
  // A player record of 212 bytes, or of 210 (the older layout, extended
  // with two zero bytes).
  static Result<Hero> parse_player_record(ByteView bytes);

  bool operator==(const Hero&) const = default;
};

struct RawRecord {
  std::array<std::uint8_t, kItemRecordSize> bytes{};

  // The first 10 bytes (missing ones read as zero).
  static RawRecord parse(ByteView bytes);
  // The u16 at record offset 4 when it is not 0.
  std::optional<std::uint16_t> item_id() const;

  bool operator==(const RawRecord&) const = default;
};

struct CharSave {
  std::size_t chunk_index = 0;
  std::uint32_t chunk = 0;
  std::uint16_t version = 0;
  std::string char_name;
  std::string save_path;
  std::uint32_t timestamp = 0;
  std::uint16_t word_zero = 0;
  std::uint32_t word_one = 0;
  std::uint32_t word_two = 0;
  std::uint8_t byte_zero = 0;
  Hero hero;
  std::vector<RawRecord> items;
  Bytes payload;
  std::vector<Span> spans;
  std::size_t hero_offset = 0;
  std::size_t count_offset = 0;
  std::size_t items_offset = 0;
  std::size_t payload_length = 0;
  Bytes trailing;  // after the last item record

  static Result<CharSave> parse(std::size_t chunk_index, std::uint32_t chunk, std::uint16_t version,
                                ByteView payload);

  bool operator==(const CharSave&) const = default;
};

// The sealed coverage of a character-save payload, one span per field in
// payload order, each ending no later than the payload.
std::vector<Span> coverage_map(std::uint32_t chunk, std::size_t payload_length, std::uint32_t char_name_units,
                               std::uint32_t save_path_units);

// A new character-save payload: the texts (UTF-8 in, UTF-16 out), the
// timestamp, the fixed words 0, 1, 0 and byte 0, the hero block and the
// records with their count.
Bytes encode_payload(std::string_view char_name, std::string_view save_path, std::uint32_t timestamp,
                     const HeroBlock& hero, const std::vector<RawRecord>& items);

}  // namespace rw_save
