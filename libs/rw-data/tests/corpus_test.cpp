// Checks against the retail install named by RUNEWARDEN_CORPUS; skipped
// when it is not set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "rw/data/cff_write.hpp"
#include "rw/data/database.hpp"
#include "rw/data/language.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/io/file.hpp"

using namespace rw_data;

namespace {

// The install's database file, found by name in any letter case.
std::optional<std::filesystem::path> find_database(const std::filesystem::path& root) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it.depth() > 3) {
      it.disable_recursion_pending();
      continue;
    }
    if (names_match(it->path().filename().string(), "GameData.cff") && it->is_regular_file()) return it->path();
  }
  return std::nullopt;
}

}  // namespace

TEST(Corpus, RetailDatabaseReadsAndRewritesExactly) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  auto path = find_database(root);
  ASSERT_TRUE(path) << "no GameData.cff under " << root;
  auto bytes = rw_io::read_file(*path).value();

  auto db = Database::load(*path);
  ASSERT_TRUE(db.ok()) << db.error().display();
  for (const std::string& note : db->notes) std::printf("note: %s\n", note.c_str());
  EXPECT_GT(db->tables.size(), 40u);

  auto file = rw_io::ChunkFile::parse(bytes).value();
  std::size_t table_index = 0;
  for (std::size_t k = 0; k < file.descriptors.size(); ++k) {
    if (fields::spec(db->chunk_ids[k]) == nullptr) continue;
    EXPECT_EQ(db->tables[table_index++].raw_payload(), file.payload_at(k, bytes).value()) << db->chunk_ids[k];
  }

  ASSERT_NE(db->table(kItemsTableId), nullptr);
  EXPECT_FALSE(db->text_map(language::kEnglish).empty());
  EXPECT_NE(language::scan_text_languages(*db), 0u);

  auto out = cff_write::rewrite_database(bytes, *db);
  ASSERT_TRUE(out.ok()) << out.error().display();
  EXPECT_TRUE(out->bytes == bytes);
}
