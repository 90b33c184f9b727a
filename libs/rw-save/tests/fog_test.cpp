// The explored-area raster: its header and the split into header and planes.
#include <gtest/gtest.h>

#include "rw/save/fog.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Builder;

// The fixed fields with distinct values, then the lists.
Builder fixed_part() {
  Builder b;
  b.u8(0xA0).u32(0x01010101).u32(0x05050505).u32(0x09090909).u32(0x0D0D0D0D).u8(0x11).u32(0x12121212);
  for (std::uint8_t i = 0; i < 8; ++i) b.u8(static_cast<std::uint8_t>(0x16 + i));
  return b;
}

// The smallest header that closes: the fixed part and five zero counts.
Bytes smallest_header() { return fixed_part().u32(0).u32(0).u32(0).u32(0).u32(0).bytes; }

// A header whose lists hold 1, 0, 2 and 3 values and two triples.
Bytes full_header() {
  Builder b = fixed_part();
  b.u32(1).u16(0xAAAA);
  b.u32(0);
  b.u32(2).u16(1).u16(2);
  b.u32(3).u16(0xD800).u16(0).u16(0xFFFF);
  b.u32(2).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
  return b.bytes;
}

// The header followed by four planes, each filled with its own pattern.
Bytes payload_of(const Bytes& header) {
  Bytes out = header;
  out.reserve(header.size() + kFogBodyBytes);
  for (std::size_t p = 0; p < kFogPlanes; ++p)
    for (std::size_t i = 0; i < kFogPlaneBytes; ++i) out.push_back(static_cast<std::uint8_t>(p * 50 + i % 7));
  return out;
}

std::string display_of(ByteView payload) {
  auto r = GdUnexplored::decode(payload);
  return r.ok() ? std::string("decoded") : r.error().display();
}

TEST(SaveFog, HeaderFieldsAndListsReadAndWriteBack) {
  const Bytes bytes = full_header();
  auto h = GdUnexploredHeader::parse(bytes);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->byte_00, 0xA0);
  EXPECT_EQ(h->word_01, 0x01010101u);
  EXPECT_EQ(h->word_05, 0x05050505u);
  EXPECT_EQ(h->word_09, 0x09090909u);
  EXPECT_EQ(h->word_0d, 0x0D0D0D0Du);
  EXPECT_EQ(h->byte_11, 0x11);
  EXPECT_EQ(h->word_12, 0x12121212u);
  EXPECT_EQ(h->bytes_16, (std::array<std::uint8_t, 8>{0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D}));
  EXPECT_EQ(h->list_a, (std::vector<std::uint16_t>{0xAAAA}));
  EXPECT_TRUE(h->list_b.empty());
  EXPECT_EQ(h->list_c, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(h->list_d, (std::vector<std::uint16_t>{0xD800, 0, 0xFFFF}));
  EXPECT_EQ(h->triples, (std::vector<std::array<std::uint16_t, 3>>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(h->encode(), bytes);
  EXPECT_EQ(GdUnexploredHeader::parse(smallest_header())->encode(), smallest_header());
}

TEST(SaveFog, HeadersThatDoNotCloseAreNothing) {
  Bytes past_end = smallest_header();
  past_end[30] = 1;  // list_a claims a value where list_b's count stands, leaving the triples short
  Bytes long_count = fixed_part().u32(0xFFFFFFFF).bytes;
  Bytes early = full_header();
  early.push_back(0);  // the triple list ends one byte before the end
  Bytes cut = full_header();
  cut.pop_back();  // the last triple runs past the end
  const std::vector<Bytes> cases = {
      Bytes(29, 0),                       // below the fixed part
      Bytes(30, 0),                       // no room for the first count
      Bytes(33, 0),                       // still none
      past_end,                           // lists run past the end
      long_count,                         // a count whose values cannot be there
      early,                              // the last list ends early
      cut,                                // the last triple is cut
      Bytes(kFogHeaderMax + 1, 0),        // above the largest header
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_FALSE(GdUnexploredHeader::parse(cases[i]).has_value()) << "case " << i;
}

TEST(SaveFog, APayloadSplitsIntoHeaderAndFourPlanes) {
  const Bytes header = full_header();
  const Bytes payload = payload_of(header);
  auto fog = GdUnexplored::decode(payload);
  ASSERT_TRUE(fog.ok()) << fog.error().display();
  EXPECT_EQ(fog->header_bytes, header);
  EXPECT_EQ(fog->header, *GdUnexploredHeader::parse(header));
  Bytes again = fog->header.encode();
  for (std::size_t p = 0; p < kFogPlanes; ++p) {
    ASSERT_EQ(fog->planes[p].size(), kFogPlaneBytes);
    EXPECT_EQ(fog->planes[p][0], p * 50);
    EXPECT_EQ(fog->planes[p][kFogPlaneBytes - 1], p * 50 + (kFogPlaneBytes - 1) % 7);
    again.insert(again.end(), fog->planes[p].begin(), fog->planes[p].end());
  }
  EXPECT_EQ(again, payload);

  // The smallest header that closes is 50 bytes: 4,194,354 bytes decode.
  const Bytes smallest = payload_of(smallest_header());
  ASSERT_EQ(smallest.size(), 4'194'354u);
  EXPECT_EQ(display_of(smallest), "decoded");
}

TEST(SaveFog, PayloadsThatDoNotSplitFail) {
  Bytes one_over = smallest_header();
  one_over.push_back(0);
  Bytes early = full_header();
  early.push_back(0x5A);  // the triple list ends one byte before H
  Bytes cut = full_header();
  cut.pop_back();  // the last triple runs past H

  EXPECT_EQ(display_of(Bytes(100, 0)),
            "rw error [parse]: the `0x0FA2` payload is 100 bytes, shorter than the 4194304-byte body");
  EXPECT_EQ(display_of(Bytes(kFogBodyBytes, 0)),
            "rw error [parse]: the `0x0FA2` header is 0 bytes; the fixed part alone is 30");
  EXPECT_EQ(display_of(Bytes(kFogBodyBytes + 29, 0)),
            "rw error [parse]: the `0x0FA2` header is 29 bytes; the fixed part alone is 30");
  EXPECT_EQ(display_of(payload_of(one_over)),
            "rw error [parse]: the `0x0FA2` header of 51 bytes does not close on its four u16 lists and its "
            "triple list");
  EXPECT_EQ(display_of(payload_of(early)),
            "rw error [parse]: the `0x0FA2` header of " + std::to_string(early.size()) +
                " bytes does not close on its four u16 lists and its triple list");
  EXPECT_EQ(display_of(payload_of(cut)),
            "rw error [parse]: the `0x0FA2` header of " + std::to_string(cut.size()) +
                " bytes does not close on its four u16 lists and its triple list");
  EXPECT_EQ(display_of(Bytes(kFogBodyBytes + kFogHeaderMax + 1, 0)),
            "rw error [parse]: the `0x0FA2` header of 1048577 bytes does not close on its four u16 lists and its "
            "triple list");
}

}  // namespace
}  // namespace rw_save
