// The audit's switch and tables are process-wide and decided once: every test
// here sets the environment first and relies on running in its own process
// (ctest runs each test case separately).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "rw/core/audit.hpp"

namespace audit = rw_core::audit;
namespace fs = std::filesystem;

namespace {

fs::path temp_file(const char* name) {
  return fs::temp_directory_path() / (std::string("rw-audit-") + std::to_string(::getpid()) + "-" + name);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void expect_silent() {
  EXPECT_FALSE(audit::enabled());
  audit::miss("vfs", "a/b");
  audit::hit("vfs", "a/b", "x");
  auto snap = audit::snapshot(64);
  EXPECT_EQ(snap.hits, 0u);
  EXPECT_EQ(snap.misses, 0u);
  EXPECT_TRUE(snap.first_misses.empty());
  EXPECT_TRUE(snap.areas.empty());
  EXPECT_TRUE(snap.layers.empty());
}

}  // namespace

TEST(ReadAudit, OffWhenUnset) {
  ::unsetenv("EMBERLANE_READ_AUDIT");
  expect_silent();
  // Decided once: turning it on afterwards changes nothing.
  ::setenv("EMBERLANE_READ_AUDIT", "-", 1);
  expect_silent();
}

TEST(ReadAudit, OffWhenEmpty) {
  ::setenv("EMBERLANE_READ_AUDIT", "", 1);
  expect_silent();
}

TEST(ReadAudit, FileReceivesOneLinePerDistinctRecord) {
  fs::path out = temp_file("lines");
  { std::ofstream(out) << "left over from an earlier run\n"; }
  ::setenv("EMBERLANE_READ_AUDIT", out.c_str(), 1);
  ASSERT_TRUE(audit::enabled());

  audit::hit("vfs", "Textures\\Foo.DDS", "rw1.pak");
  audit::hit("vfs", "textures/foo.dds", "rw1.pak");  // same record once normalised
  audit::hit("vfs", "textures/foo.dds", "mods");     // another source counts again
  audit::miss("vfs", "a/b");
  audit::hit("vfs", "A/B", "x");
  audit::miss("sources", "/Lone.tga");
  audit::miss("vfs", "./c");  // only separators and case change: "." stays

  EXPECT_EQ(slurp(out),
            "HIT\tvfs\ttextures/foo.dds\trw1.pak\n"
            "HIT\tvfs\ttextures/foo.dds\tmods\n"
            "MISS\tvfs\ta/b\n"
            "HIT\tvfs\ta/b\tx\n"
            "MISS\tsources\t/lone.tga\n"
            "MISS\tvfs\t./c\n");

  auto snap = audit::snapshot(2);
  EXPECT_EQ(snap.hits, 3u);
  EXPECT_EQ(snap.misses, 3u);
  EXPECT_EQ(snap.first_misses, (std::vector<std::string>{"vfs a/b", "sources /lone.tga"}));
  std::map<std::string, audit::AreaCounts> areas = {
      {"vfs:textures", {2, 0}}, {"vfs:a", {1, 1}}, {"sources:lone.tga", {0, 1}}, {"vfs:.", {0, 1}}};
  EXPECT_EQ(snap.areas, areas);
  std::map<std::string, std::uint64_t> layers = {{"rw1.pak", 1}, {"mods", 1}, {"x", 1}};
  EXPECT_EQ(snap.layers, layers);

  auto none = audit::snapshot(0);
  EXPECT_TRUE(none.first_misses.empty());
  EXPECT_EQ(none.hits, 3u);
  EXPECT_EQ(none.areas, areas);
  fs::remove(out);
}

TEST(ReadAudit, DashWritesToStandardError) {
  ::setenv("EMBERLANE_READ_AUDIT", "-", 1);
  testing::internal::CaptureStderr();
  audit::miss("video", "Intro\\Logo.bik");
  audit::hit("video", "intro/logo.bik", "movies");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "MISS\tvideo\tintro/logo.bik\nHIT\tvideo\tintro/logo.bik\tmovies\n");
}

TEST(ReadAudit, UnopenableOutputStillCountsAndCapHolds) {
  ::setenv("EMBERLANE_READ_AUDIT", "/nonexistent-folder/audit.txt", 1);
  ASSERT_TRUE(audit::enabled());
  for (std::size_t i = 0; i < audit::kMaxRecords; ++i) audit::hit("vfs", std::to_string(i), "s");
  audit::miss("vfs", "one/more");
  audit::hit("vfs", "another", "t");
  auto snap = audit::snapshot(64);
  EXPECT_EQ(snap.hits, audit::kMaxRecords);
  EXPECT_EQ(snap.misses, 0u);
  EXPECT_EQ(snap.layers.size(), 1u);
  EXPECT_EQ(snap.layers["s"], audit::kMaxRecords);
}

TEST(ReadAudit, ConcurrentRecordsCountEachDistinctOnce) {
  fs::path out = temp_file("threads");
  ::setenv("EMBERLANE_READ_AUDIT", out.c_str(), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) {
        audit::hit("vfs", "data/" + std::to_string(i), "rw1.pak");
        audit::miss("vfs", "gone/" + std::to_string(i));
      }
    });
  }
  for (auto& t : threads) t.join();
  auto snap = audit::snapshot(1000);
  EXPECT_EQ(snap.hits, 500u);
  EXPECT_EQ(snap.misses, 500u);
  EXPECT_EQ(snap.first_misses.size(), 500u);
  std::string text = slurp(out);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
  fs::remove(out);
}
