// The character save: its payload, the hero block, item records, coverage
// and the writer of a new payload.
#include <gtest/gtest.h>

#include "rw/save/charsave.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::CharPayload;

std::vector<std::string> labels(const std::vector<Span>& spans) {
  std::vector<std::string> out;
  for (const Span& s : spans) out.push_back(s.label);
  return out;
}

const Span* span_of(const std::vector<Span>& spans, std::string_view label) {
  for (const Span& s : spans)
    if (s.label == label) return &s;
  return nullptr;
}

TEST(CharacterSave, EmptyTextsPutTheHeroAt23) {
  CharPayload p;
  p.hero = testkit::hero_block("Arin");
  const Bytes payload = p.bytes();
  auto s = CharSave::parse(4, 0x1B59, 8, payload);
  ASSERT_TRUE(s.ok()) << s.error().display();
  EXPECT_EQ(s->hero_offset, 23u);
  EXPECT_EQ(s->count_offset, 235u);
  EXPECT_EQ(s->items_offset, 239u);
  EXPECT_EQ(s->payload_length, payload.size());
  EXPECT_EQ(s->chunk_index, 4u);
  EXPECT_EQ(s->version, 8);
  EXPECT_EQ(s->word_one, 1u);
  EXPECT_EQ(s->hero.name, "Arin");
  EXPECT_TRUE(s->items.empty());
  EXPECT_TRUE(s->trailing.empty());
  EXPECT_EQ(s->payload, payload);
}

TEST(CharacterSave, FieldsAndCoverage) {
  CharPayload p;
  p.name = {'K', 0xD800, 'a'};
  p.path = {'s', 'v'};
  p.timestamp = 77;
  p.word_zero = 5;
  p.word_two = 9;
  p.byte_zero = 3;
  p.hero = testkit::hero_block("Kael");
  p.item_count = 2;
  p.items = {1, 2, 3, 4, 0x39, 0x30, 7, 8, 9, 10, 1, 2, 3, 4, 0, 0, 7, 8, 9, 10};
  p.trailing = {0xEE};
  const Bytes payload = p.bytes();
  CharSave s = CharSave::parse(0, 0x1B59, 8, payload).value();
  EXPECT_EQ(s.char_name, "K\xEF\xBF\xBD" "a");
  EXPECT_EQ(s.save_path, "sv");
  EXPECT_EQ(s.timestamp, 77u);
  EXPECT_EQ(s.word_zero, 5);
  EXPECT_EQ(s.word_two, 9u);
  EXPECT_EQ(s.byte_zero, 3);
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].item_id(), 0x3039);
  EXPECT_EQ(s.items[1].item_id(), std::nullopt);
  EXPECT_EQ(s.trailing, Bytes{0xEE});

  const std::size_t hero = 4 + 6 + 4 + 4 + 15;
  EXPECT_EQ(s.hero_offset, hero);
  const Span* name = span_of(s.spans, "char_name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->end, 10u);
  EXPECT_EQ(span_of(s.spans, "hero.name")->start, hero + 5);
  const Span* tail = span_of(s.spans, "hero.tail_0xc1");
  EXPECT_EQ(tail->start, hero + 193);
  EXPECT_EQ(tail->end, hero + 212);
  EXPECT_TRUE(tail->opaque);
  const Span* items = span_of(s.spans, "item_records_10b_sublayout_unknown");
  EXPECT_EQ(items->start, hero + 216);
  EXPECT_EQ(items->end, payload.size());
  EXPECT_TRUE(items->opaque);
  EXPECT_FALSE(span_of(s.spans, "hero.xp")->opaque);
  EXPECT_EQ(span_of(s.spans, kNotDecoded), nullptr);
  EXPECT_EQ(s.spans.size(), 2 + 5 + 23 + 2u);
  for (std::size_t i = 1; i < s.spans.size(); ++i) EXPECT_EQ(s.spans[i].start, s.spans[i - 1].end);
}

TEST(CharacterSave, TrailingBytesLieInTheItemSpan) {
  CharPayload p;
  p.trailing = {1, 2, 3, 4, 5};
  const Bytes payload = p.bytes();
  CharSave s = CharSave::parse(0, 0x1B59, 8, payload).value();
  EXPECT_TRUE(s.items.empty());
  EXPECT_EQ(s.trailing.size(), 5u);
  const Span* items = span_of(s.spans, "item_records_10b_sublayout_unknown");
  EXPECT_EQ(items->start, 239u);
  EXPECT_EQ(items->end, 244u);
}

TEST(CharacterSave, ItemCountsAreChecked) {
  CharPayload over;
  over.item_count = 1'048'577;
  over.trailing = Bytes(10'485'770, 0);
  auto limit = CharSave::parse(0, 0x0002'1B59, 8, over.bytes());
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(limit.error().context(),
            std::vector<std::string>{"chunk 0x00021b59 declares 1048577 item records, above the 1048576 ceiling"});

  CharPayload short_items;
  short_items.item_count = 3;
  short_items.items = Bytes(29, 0);
  auto cut = CharSave::parse(0, 0x1B59, 8, short_items.bytes());
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().kind(), ErrorKind::Parse);
  EXPECT_EQ(cut.error().context(), std::vector<std::string>{"chunk 0x00001b59 declares 3 item records (30 bytes) but "
                                                            "only 29 bytes follow the count word"});

  // Cut before the count, the cursor names the offset.
  const Bytes whole = CharPayload{}.bytes();
  for (std::size_t len : {0u, 3u, 22u, 100u, 236u}) {
    auto r = CharSave::parse(0, 0x1B59, 8, ByteView(whole.data(), len));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().context()[0].rfind("read bytes at offset 0x", 0), 0u);
  }
}

TEST(CharacterSave, HeroNames) {
  struct Case {
    std::vector<std::uint16_t> units;
    std::string name;
  };
  std::vector<std::uint16_t> full(40, 'z');
  const std::vector<Case> cases = {
      {full, std::string(40, 'z')},
      {{0, 'a', 'b'}, ""},
      {{'a', 0xD800, 'b', 0, 'c'}, "ab"},
      {{0x00C4, 0xD83D, 0xDE00}, "\xC3\x84"},
  };
  for (const Case& k : cases) {
    HeroBlock raw{};
    for (std::size_t i = 0; i < k.units.size(); ++i) {
      raw[5 + 2 * i] = static_cast<std::uint8_t>(k.units[i]);
      raw[6 + 2 * i] = static_cast<std::uint8_t>(k.units[i] >> 8);
    }
    const Hero h = Hero::from_raw(raw);
    EXPECT_EQ(h.name, k.name);
    EXPECT_EQ(h.name_units[0], k.units[0]);
    EXPECT_EQ(Hero::parse(raw), h);
  }
}

TEST(CharacterSave, HeroFieldsSitAtTheirOffsets) {
  HeroBlock raw{};
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) raw[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    raw[at] = static_cast<std::uint8_t>(v);
    raw[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put32(0, 0xA0A0A0A0);
  raw[4] = 33;
  put32(85, 0x01020304);
  put16(89, 0x0506);
  put16(91, 0x0708);
  put16(101, 11);
  put16(127, 24);
  raw[129] = 1;
  raw[158] = 30;
  put16(159, 0x0404);
  put32(161, 100);
  put32(165, 200);
  put32(169, 300);
  put32(173, 0xADADADAD);
  put16(177, 0xB1B1);
  put16(179, 0xB3B3);
  put32(181, 0xB5B5B5B5);
  put32(185, 123456);
  raw[189] = 7;
  raw[191] = 9;
  const Hero h = Hero::from_raw(raw);
  EXPECT_EQ(h.word_0, 0xA0A0A0A0u);
  EXPECT_EQ(h.level, 33);
  EXPECT_EQ(h.triplet, (Hero::Triplet{0x01020304, 0x0506, 0x0708}));
  EXPECT_EQ(h.base_stats[0], 11);
  EXPECT_EQ(h.base_stats[13], 24);
  EXPECT_EQ(h.ability_slots[0][0], 1);
  EXPECT_EQ(h.ability_slots[9][2], 30);
  EXPECT_EQ(h.head, 0x0404);
  EXPECT_EQ(h.copper, 100u);
  EXPECT_EQ(h.silver, 200u);
  EXPECT_EQ(h.gold, 300u);
  EXPECT_EQ(h.word_ad, 0xADADADADu);
  EXPECT_EQ(h.half_b1, 0xB1B1);
  EXPECT_EQ(h.half_b3, 0xB3B3);
  EXPECT_EQ(h.word_b5, 0xB5B5B5B5u);
  EXPECT_EQ(h.xp, 123456u);
  EXPECT_EQ(h.ability_points, 7);
  EXPECT_EQ(h.stat_points, 9);
  EXPECT_EQ(h.raw, raw);
}

TEST(CharacterSave, PlayerRecordsOfBothLayouts) {
  const Bytes block = testkit::hero_block("Arin");
  Bytes v5(block.begin(), block.begin() + 210);
  Bytes padded = v5;
  padded.push_back(0);
  padded.push_back(0);
  EXPECT_EQ(Hero::parse_player_record(v5).value(), Hero::parse_player_record(padded).value());
  EXPECT_EQ(Hero::parse_player_record(block)->name, "Arin");
  for (std::size_t len : {0u, 209u, 211u, 213u}) {
    auto r = Hero::parse_player_record(Bytes(len, 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().context()[0],
              "player record is " + std::to_string(len) + " bytes, the v5 layout is 210 and the v8 layout is 212");
  }
}

TEST(CharacterSave, ItemRecords) {
  EXPECT_EQ(RawRecord::parse(Bytes{1, 2, 3, 4, 0, 0, 7, 8, 9, 10, 11}).item_id(), std::nullopt);
  const RawRecord r = RawRecord::parse(Bytes{1, 2, 3, 4, 0x34, 0x12, 7, 8, 9, 10, 11});
  EXPECT_EQ(r.item_id(), 0x1234);
  EXPECT_EQ(r.bytes[9], 10);
  EXPECT_EQ(RawRecord::parse(Bytes{1, 2}).bytes, (std::array<std::uint8_t, 10>{1, 2}));
}

TEST(CharacterSave, EncodingReproducesAPayload) {
  CharPayload p;
  p.name = {'A', 'r', 0x00E9, 'n'};
  p.path = {'s', 'a', 'v', 'e', 's', '/', '1'};
  p.hero = testkit::hero_block("Aren");
  p.item_count = 3;
  for (int i = 0; i < 30; ++i) p.items.push_back(static_cast<std::uint8_t>(i * 5));
  const Bytes payload = p.bytes();
  const CharSave s = CharSave::parse(0, 0x1B59, 8, payload).value();
  EXPECT_EQ(encode_payload(s.char_name, s.save_path, s.timestamp, s.hero.raw, s.items), payload);

  // Characters beyond the basic plane become surrogate pairs.
  const Bytes emoji = encode_payload("\xF0\x9F\x98\x80", "", 0, HeroBlock{}, {});
  EXPECT_EQ(Bytes(emoji.begin(), emoji.begin() + 8), (Bytes{2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(CharacterSave, CoverageIsClampedToShortPayloads) {
  const auto spans = coverage_map(0x1B59, 12, 4, 100);
  std::size_t covered = 0;
  for (const Span& s : spans) {
    EXPECT_LE(s.end, 12u);
    covered += s.end - s.start;
  }
  EXPECT_EQ(covered, 12u);
  EXPECT_EQ(labels(spans).front(), "char_name");
}

}  // namespace
}  // namespace rw_save
