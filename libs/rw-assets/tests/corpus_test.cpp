// Reads every model file of a retail install named by RUNEWARDEN_CORPUS;
// skipped when it is unset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/des.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/io/file.hpp"

namespace {

std::string lower_extension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The file's failure, or "" when it reads (and, for the written formats, writes back the same).
template <class Doc>
std::string check(const std::vector<std::uint8_t>& bytes, bool round_trip) {
  auto doc = Doc::parse(bytes);
  if (!doc.ok()) return doc.error().display();
  if constexpr (requires { doc->write(); }) {
    if (round_trip && doc->write() != bytes) return "written bytes differ";
  }
  return "";
}

}  // namespace

TEST(Corpus, EveryModelFileReads) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = lower_extension(entry.path());
    if (ext != ".msb" && ext != ".msh" && ext != ".bor" && ext != ".bsi" && ext != ".bob") continue;
    auto bytes = rw_io::read_file(entry.path());
    ASSERT_TRUE(bytes.ok()) << bytes.error().display();
    ++seen;
    std::string failure;
    if (ext == ".msb") failure = check<rw_assets::MsbDocument>(*bytes, true);
    if (ext == ".msh") failure = check<rw_assets::MshDocument>(*bytes, false);
    if (ext == ".bor") failure = check<rw_assets::BorDocument>(*bytes, false);
    if (ext == ".bsi") failure = check<rw_assets::BsiDocument>(*bytes, true);
    if (ext == ".bob") failure = check<rw_assets::BobDocument>(*bytes, false);
    EXPECT_EQ(failure, "") << entry.path();
  }
  RecordProperty("files", static_cast<int>(seen));
}
