// The three command streams: bounds, messages and writing back.
#include <gtest/gtest.h>

#include "rw/save/commands.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Builder;

struct Stream {
  std::uint32_t capacity = 0;
  std::uint32_t end = 0;
  std::uint32_t position = 0;
  std::uint32_t counter = 0;
};

// A stream with a buffer of `capacity` bytes counting up from `fill`.
void put(Builder& b, const Stream& s, std::uint8_t fill) {
  b.u32(s.capacity);
  for (std::uint32_t i = 0; i < s.capacity; ++i) b.u8(static_cast<std::uint8_t>(fill + i));
  b.u32(s.end).u32(s.position).u32(s.counter);
}

Bytes streams(const Stream& a, const Stream& b, const Stream& c) {
  Builder out;
  put(out, a, 0x10);
  put(out, b, 0x20);
  put(out, c, 0x30);
  return out.bytes;
}

std::string outcome(ByteView payload) {
  auto r = CommandStreams::decode(payload);
  return r.ok() ? std::string("decoded") : r.error().display();
}

TEST(SaveCommandStreams, StartIsThreeEmptyStreams) {
  const CommandStreams start = CommandStreams::start();
  const Bytes bytes = start.encode();
  ASSERT_EQ(bytes.size(), 589'872u);
  // The capacity words, and zero everywhere else.
  const std::vector<std::pair<std::size_t, std::uint32_t>> words = {{0, 65'536}, {65'552, 262'144}, {327'712, 262'144}};
  Bytes expected(589'872, 0);
  for (const auto& [at, v] : words)
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(CommandStreams::decode(bytes).value(), start);
  EXPECT_EQ(CommandStream::empty(3), (CommandStream{Bytes(3, 0), 3, 0, 0, 0}));
}

TEST(SaveCommandStreams, DecodedStreamsWriteBackAsRead) {
  const Bytes payload = streams({5, 5, 2, 0xDEADBEEF}, {0, 0, 0, 7}, {3, 1, 3, 0});
  auto s = CommandStreams::decode(payload);
  ASSERT_TRUE(s.ok()) << s.error().display();
  EXPECT_EQ(s->streams[0].buffer, (Bytes{0x10, 0x11, 0x12, 0x13, 0x14}));
  EXPECT_EQ(s->streams[0].end, 5u);
  EXPECT_EQ(s->streams[0].position, 2u);
  EXPECT_EQ(s->streams[0].counter, 0xDEADBEEFu);
  EXPECT_TRUE(s->streams[1].buffer.empty());
  EXPECT_EQ(s->streams[2].capacity, 3u);
  EXPECT_EQ(s->encode(), payload);
  EXPECT_TRUE(s->is_written_as(payload));

  CommandStreams changed = *s;
  changed.streams[1].counter += 1;
  EXPECT_FALSE(changed.is_written_as(payload));
  Bytes longer = payload;
  longer.push_back(0);
  EXPECT_FALSE(s->is_written_as(longer));
  EXPECT_FALSE(s->is_written_as(ByteView(payload).first(payload.size() - 1)));
  EXPECT_FALSE(s->is_written_as({}));
}

TEST(SaveCommandStreams, BoundsOnCapacityEndAndPosition) {
  const Stream empty{};
  EXPECT_EQ(outcome(streams({kCommandStreamMax, 0, 0, 0}, empty, empty)), "decoded");
  EXPECT_EQ(outcome(Builder().u32(kCommandStreamMax + 1).zeros(64).bytes),
            "rw error [parse]: stream 0: capacity 1048577 is past the engine's 1 MiB chunk bound");
  EXPECT_EQ(outcome(streams({8, 8, 8, 0}, empty, empty)), "decoded");
  EXPECT_EQ(outcome(streams(empty, {8, 9, 0, 0}, empty)),
            "rw error [parse]: stream 1: end 9 / position 0 past capacity 8");
  EXPECT_EQ(outcome(streams(empty, empty, {8, 0, 9, 0})),
            "rw error [parse]: stream 2: end 0 / position 9 past capacity 8");
  Bytes trailing = streams(empty, empty, empty);
  trailing.push_back(0);
  EXPECT_EQ(outcome(trailing), "rw error [parse]: 1 bytes follow the third stream");
}

TEST(SaveCommandStreams, EachCutNamesWhatRanShort) {
  const Bytes whole = streams({4, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0});
  // Stream 0 takes bytes [0, 20), stream 1 [20, 38), stream 2 [38, 54).
  const std::vector<std::pair<std::size_t, std::string>> cuts = {
      {0, "stream 0: the capacity is cut short"},      {3, "stream 0: the capacity is cut short"},
      {7, "stream 0: the 4-byte buffer is cut short"}, {8, "stream 0: the end word is cut short"},
      {15, "stream 0: the position word is cut short"}, {19, "stream 0: the counter word is cut short"},
      {21, "stream 1: the capacity is cut short"},     {25, "stream 1: the 2-byte buffer is cut short"},
      {53, "stream 2: the counter word is cut short"},
  };
  for (const auto& [len, message] : cuts)
    EXPECT_EQ(outcome(ByteView(whole).first(len)), "rw error [parse]: " + message) << len << " bytes";
  EXPECT_EQ(outcome(whole), "decoded");
}

}  // namespace
}  // namespace rw_save
