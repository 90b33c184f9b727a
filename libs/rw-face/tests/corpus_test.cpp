// Checks against the retail install named by RUNEWARDEN_CORPUS; skipped
// when it is not set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "rw/core/text.hpp"
#include "rw/data/database.hpp"
#include "rw/face/texts.hpp"

namespace {

// data/GameData.cff of the install, in any letter case.
std::optional<std::filesystem::path> find_database(const std::filesystem::path& root) {
  std::error_code ec;
  for (const auto& data : std::filesystem::directory_iterator(root, ec)) {
    if (rw_core::ascii_lower(data.path().filename().string()) != "data") continue;
    for (const auto& file : std::filesystem::directory_iterator(data.path(), ec)) {
      if (rw_core::ascii_lower(file.path().filename().string()) == "gamedata.cff") return file.path();
    }
  }
  return std::nullopt;
}

TEST(Corpus, SpeechLineTextsOfTheRetailDatabase) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  const auto path = find_database(root);
  ASSERT_TRUE(path) << "no data/GameData.cff under " << root;
  auto db = rw_data::Database::load(*path);
  ASSERT_TRUE(db) << db.error().display();
  const auto texts = rw_face::texts::tag_texts(*db, 1);
  EXPECT_FALSE(texts.empty());
  for (const auto& [tag, text] : texts) {
    EXPECT_FALSE(tag.empty());
    EXPECT_EQ(tag, rw_core::ascii_lower(tag));
  }
}

}  // namespace
