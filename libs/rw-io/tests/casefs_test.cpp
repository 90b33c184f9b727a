#include <gtest/gtest.h>

#include "fs_fixture.hpp"
#include "rw/io/casefs.hpp"

namespace casefs = rw_io::casefs;
namespace fs = std::filesystem;

namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

}  // namespace

TEST(Casefs, Parts) {
  using P = std::vector<std::string_view>;
  const std::vector<std::pair<std::string_view, std::optional<P>>> cases = {
      {"a/b", P{"a", "b"}},           {"a\\b//c/", P{"a", "b", "c"}}, {"./a/./b", P{"a", "b"}},
      {"a/../b", std::nullopt},       {"..", std::nullopt},           {"", std::nullopt},
      {"/", std::nullopt},            {".", std::nullopt},            {"\\\\", std::nullopt},
      {"a/...", P{"a", "..."}},       {"a/..b", P{"a", "..b"}},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(casefs::parts(input), want) << input;

  std::string deep;
  for (int i = 0; i < 32; ++i) deep += "p/";
  EXPECT_EQ(casefs::parts(deep)->size(), 32u);
  EXPECT_FALSE(casefs::parts(deep + "p"));
}

TEST(Casefs, ResolvesAnySpellingOfLetterCase) {
  TempDir root;
  fs::path icon = root.write("textures/icon.tga", "icon");
  root.write("Data/Maps/Intro.MAP", "map");
  const std::vector<std::pair<std::string_view, fs::path>> found = {
      {"textures/Icon.TGA", icon},
      {"TEXTURES\\icon.tga", icon},
      {"textures/./icon.tga", icon},
      {"textures//icon.tga", icon},
      {"data/maps/intro.map", root.path() / "Data/Maps/Intro.MAP"},
      {"DATA/MAPS", root.path() / "Data/Maps"},  // folders resolve too
  };
  for (const auto& [relative, want] : found) {
    EXPECT_EQ(casefs::resolve(root.path(), relative), want) << relative;
  }
  EXPECT_EQ(text(casefs::read(root.path(), "Textures\\ICON.tga")), "icon");
  EXPECT_EQ(text(casefs::read(root.path(), "textures")), "<none>");  // a folder is not a file

  const std::vector<std::string_view> refused = {
      "textures/../textures/icon.tga", "", "/", ".", "c:", "textures/x:y", "textures/icon.tga:",
      "textures/missing.tga", "nowhere/icon.tga", "textures/icon.tga/more"};
  for (auto relative : refused) {
    EXPECT_EQ(casefs::resolve(root.path(), relative), std::nullopt) << relative;
    EXPECT_EQ(casefs::read(root.path(), relative), std::nullopt) << relative;
  }
}

TEST(Casefs, DepthLimit) {
  TempDir root;
  std::string deep;
  for (int i = 0; i < 31; ++i) deep += "D/";
  root.write(deep + "F", "deep");
  std::string lower;
  for (int i = 0; i < 31; ++i) lower += "d/";
  EXPECT_EQ(text(casefs::read(root.path(), lower + "f")), "deep");  // 32 parts
  root.write(deep + "D/F", "deeper");
  EXPECT_EQ(casefs::resolve(root.path(), deep + "D/F"), std::nullopt);  // 33 parts
}

TEST(Casefs, ExactSpellingWinsThenListingOrder) {
  TempDir root;
  root.write("Read.me", "mixed");
  root.write("READ.ME", "upper");
  EXPECT_EQ(text(casefs::read(root.path(), "Read.me")), "mixed");
  EXPECT_EQ(text(casefs::read(root.path(), "READ.ME")), "upper");
  fs::path first;
  for (const auto& e : fs::directory_iterator(root.path())) {
    first = e.path();
    break;
  }
  EXPECT_EQ(casefs::resolve(root.path(), "read.me"), first);

  // Only ASCII letters fold.
  root.write("\xC3\x9C" "ber.txt", "u");  // "Über.txt"
  EXPECT_EQ(casefs::resolve(root.path(), "\xC3\xBC" "ber.txt"), std::nullopt);
  EXPECT_EQ(text(casefs::read(root.path(), "\xC3\x9C" "BER.TXT")), "u");
}

TEST(Casefs, LinksMayNotLeaveTheRoot) {
  TempDir outside;
  fs::path secret = outside.write("secret.txt", "secret");
  TempDir root;
  root.write("textures/icon.tga", "icon");
  fs::create_symlink(secret, root.path() / "leak.txt");
  fs::create_symlink(outside.path(), root.path() / "out");
  fs::create_symlink(root.path() / "textures/icon.tga", root.path() / "alias.tga");
  fs::create_symlink("textures", root.path() / "art");
  fs::create_symlink("../../" + outside.path().filename().string(), root.path() / "textures/up");

  for (auto relative : {"leak.txt", "LEAK.TXT", "out/secret.txt", "OUT/secret.txt", "textures/up/secret.txt"}) {
    EXPECT_EQ(casefs::resolve(root.path(), relative), std::nullopt) << relative;
    EXPECT_EQ(casefs::read(root.path(), relative), std::nullopt) << relative;
  }
  // Links that stay inside the root are followed.
  EXPECT_EQ(text(casefs::read(root.path(), "alias.tga")), "icon");
  EXPECT_EQ(text(casefs::read(root.path(), "ART/Icon.tga")), "icon");
}
