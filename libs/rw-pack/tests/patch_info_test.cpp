#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"
#include "rw/pack/patch_info.hpp"

namespace {

using rw_pack::patch::PatchInfo;

std::optional<PatchInfo> parse(std::string_view text) {
  return PatchInfo::parse(rw_pack::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string doc(std::string_view id, std::string_view version, std::string_view format = "emberlane.patch.v1") {
  return "{\"format\": \"" + std::string(format) + "\", \"id\": \"" + std::string(id) + "\", \"version\": " +
         std::string(version) + "}";
}

TEST(PackPatchInfo, ParsesOnlyValidDescriptions) {
  EXPECT_EQ(parse(doc("hd-fix_2.1", "3")), (PatchInfo{"hd-fix_2.1", 3}));
  EXPECT_EQ(parse(" \n" + doc(std::string(64, 'a'), "4294967295") + "\n"), (PatchInfo{std::string(64, 'a'), 4294967295u}));
  EXPECT_EQ(parse(R"({"extra": [1, 2], "version": 0, "id": "x", "format": "emberlane.patch.v1", "more": null})"),
            (PatchInfo{"x", 0}));
  const std::string refused[] = {
      doc("Upper", "1"), doc("with space", "1"), doc("caf\xC3\xA9", "1"), doc("", "1"), doc(std::string(65, 'a'), "1"),
      doc("x", "4294967296"), doc("x", "-1"), doc("x", "3.0"), doc("x", "1e2"), doc("x", "\"3\""),
      doc("x", "1", "emberlane.patch.v2"), doc("x", "1", "Emberlane.patch.v1"),
      R"({"format": "emberlane.patch.v1", "version": 1})", R"({"format": "emberlane.patch.v1", "id": 5, "version": 1})",
      "[1]", "{", "", doc("x", "1") + " trailing", "{\"format\": \"emberlane.patch.v1\", \"id\": \"x\xFF\", \"version\": 1}",
  };
  for (const auto& text : refused) EXPECT_EQ(parse(text), std::nullopt) << text;
}

TEST(PackPatchInfo, ReadsTheMemberOfAPackage) {
  auto with = std::make_shared<const fx::Bytes>(fx::package({{"patch.json", fx::bytes_of(doc("p", "7"))}}));
  EXPECT_EQ(rw_pack::patch::read(rw_pack::Archive::open_memory(with).value()), (PatchInfo{"p", 7}));
  auto without = std::make_shared<const fx::Bytes>(fx::package({{"other.json", fx::bytes_of(doc("p", "7"))}}));
  EXPECT_EQ(rw_pack::patch::read(rw_pack::Archive::open_memory(without).value()), std::nullopt);
}

}  // namespace
