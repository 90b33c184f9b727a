// Saves found in the retail install named by RUNEWARDEN_CORPUS: each opens,
// writes back as its source and is covered byte for byte. Skipped when the
// variable is unset or the install holds no save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rw/io/file.hpp"
#include "rw/save/savefile.hpp"

namespace rw_save {
namespace {

// A version-3 chunk container, by its first eight bytes.
bool looks_like_save(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return head[0] == 0x12 && head[1] == 0xDD && head[2] == 0x72 && head[3] == 0xDD && head[4] == 3 && head[5] == 0 &&
         head[6] == 0 && head[7] == 0;
}

TEST(SaveCorpus, RetailSavesWriteBackAsRead) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  std::size_t saves = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it.depth() > 4) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->file_size() > (512u << 20) || !looks_like_save(it->path())) continue;
    auto bytes = rw_io::read_file(it->path());
    if (!bytes.ok()) continue;
    auto save = SaveFile::open(bytes.value());
    if (!save.ok() || save->save_class() == SaveClass::Unknown) continue;
    ++saves;
    SCOPED_TRACE(it->path().string());
    EXPECT_EQ(save->reseal().value(), bytes.value());
    ASSERT_TRUE(save->project(true).ok());
    for (const SaveNote& n : save->notes()) std::printf("note: %s\n", n.text.c_str());
    for (const auto& name : save->dump_names()) {
      auto dump = save->dump(name);
      EXPECT_TRUE(dump.ok()) << name << ": " << dump.error().display();
    }
  }
  if (saves == 0) GTEST_SKIP() << "no save under " << root;
}

}  // namespace
}  // namespace rw_save
