#include <gtest/gtest.h>

#include <limits>

#include "fixture.hpp"
#include "rw/assets/bob.hpp"

using fixture::bob_descriptor;
using fixture::bob_header;
using fixture::bob_record;
using fixture::Bytes;
using fixture::failure;
using rw_assets::BobDocument;
using rw_core::ErrorKind;
using Lines = std::vector<std::string>;

TEST(Bob, ReadsTracks) {
  auto empty = fixture::bob(0, 1);
  ASSERT_EQ(empty.size(), 14u);
  auto clip = BobDocument::parse(empty).value();
  EXPECT_TRUE(clip.tracks.empty());
  EXPECT_EQ(clip.version, 0x0100);
  EXPECT_EQ(clip.reserved_u32, 0xDEADBEEFu);
  EXPECT_EQ(clip.reserved_u16, 0x1234);
  EXPECT_EQ(clip.weight, 0.75f);

  // One track: no descriptor after its position record.
  Bytes one;
  bob_header(one, 1);
  bob_record(one, 1.5f, 2, 4);
  bob_descriptor(one);
  bob_record(one, 1.5f, 3, 3);
  ASSERT_EQ(one.size(), 14u + (12 + 40) + 8 + (12 + 48));
  clip = BobDocument::parse(one.v).value();
  ASSERT_EQ(clip.tracks.size(), 1u);
  const auto& t = clip.tracks[0];
  EXPECT_EQ(t.bone, 0u);
  EXPECT_EQ(t.duration, 1.5f);
  EXPECT_EQ(t.kind, 3u);
  ASSERT_EQ(t.rotations.size(), 2u);
  EXPECT_EQ(t.rotations[1].value, (std::array<float, 4>{10, 11, 12, 13}));
  EXPECT_EQ(t.rotations[1].time, 0.5f);
  ASSERT_EQ(t.positions.size(), 3u);
  EXPECT_EQ(t.positions[2].value, (std::array<float, 3>{20, 21, 22}));
  EXPECT_EQ(t.positions[2].time, 1.0f);

  clip = BobDocument::parse(fixture::bob(3, 2)).value();
  ASSERT_EQ(clip.tracks.size(), 3u);
  EXPECT_EQ(clip.tracks[2].bone, 2u);

  // A duration of negative zero passes.
  EXPECT_TRUE(BobDocument::parse(fixture::bob(1, 1, -0.0f)).ok());
}

TEST(Bob, Errors) {
  const float inf = std::numeric_limits<float>::infinity();
  auto trailing = fixture::bob(0, 1);
  trailing.push_back(0);
  auto extra_descriptor = fixture::bob(1, 1);
  extra_descriptor.insert(extra_descriptor.end(), {0, 0, 0, 0, 0, 0, 0x80, 0x3F});

  auto track = [](float rot_duration, float pos_duration) {
    Bytes b;
    bob_header(b, 1);
    bob_record(b, rot_duration, 1, 4);
    bob_descriptor(b);
    bob_record(b, pos_duration, 1, 3);
    return b.v;
  };
  // Track 3's rotation descriptor holds (0, 0.5).
  Bytes bad_descriptor;
  bob_header(bad_descriptor, 4);
  for (int i = 0; i < 3; ++i) {
    bob_record(bad_descriptor, 1, 1, 4);
    bob_descriptor(bad_descriptor);
    bob_record(bad_descriptor, 1, 1, 3);
    bob_descriptor(bad_descriptor);
  }
  bob_record(bad_descriptor, 1, 1, 4);
  const std::size_t descriptor_at = bad_descriptor.size();
  bob_descriptor(bad_descriptor, 0, 0.5f);
  bob_record(bad_descriptor, 1, 1, 3);
  ASSERT_EQ(descriptor_at, 0x112u);  // 14 + 3 x 76 + 32

  Bytes no_keys;
  bob_header(no_keys, 1);
  no_keys.f32(1).u32(3).u32(0).zeros(48);
  Bytes wrong_type;
  bob_header(wrong_type, 1);
  bob_record(wrong_type, 1, 1, 4, 2);
  wrong_type.zeros(40);
  Bytes too_many_keys;
  bob_header(too_many_keys, 1);
  too_many_keys.f32(1).u32(3).u32(3).zeros(48);
  Bytes position_cut;  // the position record's header runs short
  bob_header(position_cut, 1);
  bob_record(position_cut, 1, 2, 4);
  bob_descriptor(position_cut);
  position_cut.f32(1).u16(3);
  auto cut_position = [](std::size_t extra) {  // a track whose position record stops early
    Bytes b;
    bob_header(b, 1);
    bob_record(b, 1, 2, 4);
    bob_descriptor(b);
    bob_record(b, 1, 1, 3);
    b.v.resize(74 + extra);
    return b.v;
  };
  Bytes descriptor_cut;
  bob_header(descriptor_cut, 1);
  bob_record(descriptor_cut, 1, 2, 4);
  descriptor_cut.u32(0).u16(0);

  const fixture::ErrorCase cases[] = {
      {"version short", {0}, ErrorKind::Parse,
       {"read bytes at offset 0x0", "need 2 bytes, 1 remaining", "bob version word", "1-byte file"}},
      {"version", {0x00, 0x02, 0, 0}, ErrorKind::Parse, {"bob version 0x0200 is not 0x0100", "4-byte file"}},
      {"bone count", {0x00, 0x01, 0}, ErrorKind::Parse,
       {"read bytes at offset 0x2", "need 2 bytes, 1 remaining", "bob bone count", "after the version word"}},
      {"reserved u32", {0x00, 0x01, 0, 0, 1}, ErrorKind::Parse,
       {"read bytes at offset 0x4", "need 4 bytes, 1 remaining", "bob reserved u32", "after the bone count"}},
      {"reserved u16", Bytes().u16(0x100).u16(0).u32(0).v, ErrorKind::Parse,
       {"read bytes at offset 0x8", "need 2 bytes, 0 remaining", "bob reserved u16", "after the reserved u32"}},
      {"weight", Bytes().u16(0x100).u16(0).u32(0).u16(0).u16(0).v, ErrorKind::Parse,
       {"read bytes at offset 0xa", "need 4 bytes, 2 remaining", "bob header weight", "after the reserved u16"}},
      {"too many bones", [] { Bytes b; bob_header(b, 2); return b.zeros(86).v; }(), ErrorKind::Parse,
       {"bob declares 2 bones but a 100-byte file cannot hold more than 1 (a bone costs at least 52 bytes)"}},
      {"trailing", trailing, ErrorKind::Schema, {"bob has 1 trailing bytes after the last record"}},
      {"extra descriptor", extra_descriptor, ErrorKind::Schema, {"bob has 8 trailing bytes after the last record"}},
      {"durations differ", track(2.5f, 2.0f), ErrorKind::Schema,
       {"bob track 0: the position record's duration 2 differs from the rotation record's 2.5"}},
      {"negative duration", track(-1, -1), ErrorKind::Schema,
       {"bob track 0 rotation record at offset 0xe: duration -1 is not a finite non-negative number"}},
      {"infinite duration", track(1, inf), ErrorKind::Schema,
       {"bob track 0 position record at offset 0x36: duration inf is not a finite non-negative number"}},
      {"descriptor", bad_descriptor.v, ErrorKind::Parse,
       {"bob track 3 rotation descriptor at offset 0x112 is (0, 0.5), expected (0, 1)"}},
      {"no keys", no_keys.v, ErrorKind::Parse, {"bob track 0 rotation record at offset 0xe: declares no keys"}},
      {"type", wrong_type.v, ErrorKind::Parse, {"bob track 0 rotation record at offset 0xe: type 2 is not 3"}},
      {"key room", too_many_keys.v, ErrorKind::Parse,
       {"bob track 0 rotation record at offset 0xe declares 3 keys, needing 60 bytes, but only 48 remain"}},
      {"position type cut", position_cut.v, ErrorKind::Parse,
       {"read bytes at offset 0x4e", "need 4 bytes, 2 remaining", "bob track 0 position type at offset 0x4a"}},
      {"position duration cut", cut_position(2), ErrorKind::Parse,
       {"read bytes at offset 0x4a", "need 4 bytes, 2 remaining", "bob track 0 position duration at offset 0x4a"}},
      {"position key count cut", cut_position(10), ErrorKind::Parse,
       {"read bytes at offset 0x52", "need 4 bytes, 2 remaining", "bob track 0 position key count at offset 0x4a"}},
      {"descriptor cut", descriptor_cut.v, ErrorKind::Parse,
       {"read bytes at offset 0x46", "need 4 bytes, 2 remaining", "bob track 0 rotation descriptor at offset 0x42"}},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(BobDocument::parse(c.file)), std::make_pair(c.kind, c.lines)) << c.name;
}
