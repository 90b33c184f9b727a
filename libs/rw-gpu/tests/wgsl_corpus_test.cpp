// The corpus under tests/wgsl: every valid text compiles, per entry point, to
// SPIR-V the validator accepts; every invalid text is refused at the line and
// column its first line names ("// expect: L:C message").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl_spirv.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rw_gpu::wgsl;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> corpus(const char* folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(RW_TEST_SOURCE_DIR) / "wgsl" / folder))
    if (e.path().extension() == ".wgsl") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WgslCorpus, ValidTextsCompileToValidSpirv) {
  auto files = corpus("valid");
  ASSERT_FALSE(files.empty());
  bool validate = wgsl_test::have_spirv_val();
  int entries = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::string text = read_text(f);
    auto r = reflect(text);
    ASSERT_TRUE(r.ok()) << r.error().display();
    for (const EntryPoint& e : r->entry_points) {
      for (bool flip : {false, true}) {
        Options o;
        o.flip_y = flip;
        auto s = compile(text, e.name, o);
        ASSERT_TRUE(s.ok()) << e.name << ": " << s.error().display();
        ASSERT_GT((*s)->spirv.size(), 5u);
        EXPECT_EQ((*s)->spirv[0], 0x07230203u);
        if (validate) {
          EXPECT_EQ(wgsl_test::spirv_val((*s)->spirv, e.name), 0) << e.name << "\n" << (*s)->glsl;
        }
      }
      ++entries;
    }
  }
  EXPECT_GE(entries, 8);
}

TEST(WgslCorpus, InvalidTextsAreRefusedWithLineAndColumn) {
  auto files = corpus("invalid");
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::string text = read_text(f);
    std::string first = text.substr(0, text.find('\n'));
    const std::string tag = "// expect: ";
    ASSERT_EQ(first.rfind(tag, 0), 0u);
    std::string expect = first.substr(tag.size());
    std::string where = expect.substr(0, expect.find(' '));
    std::string what = expect.substr(expect.find(' ') + 1);
    auto r = reflect(text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Parse);
    std::string msg = r.error().display();
    EXPECT_NE(msg.find("wgsl " + where + ": "), std::string::npos) << msg;
    EXPECT_NE(msg.find(what), std::string::npos) << msg;
  }
}

// Texts outside the supported subset fail as unsupported, never as a wrong
// translation.
TEST(WgslCorpus, UnsupportedFeaturesSayUnsupported) {
  const char* cases[] = {
      "enable f16;",
      "struct I { m: mat2x2<f32> }\nstruct U { i: I }\n@group(0) @binding(0) var<uniform> u: U;",
      "@group(0) @binding(0) var t: texture_storage_2d<r32float, read>;\nfn f(s: texture_storage_2d<r32float, read>) {}",
  };
  for (const char* c : cases) {
    auto r = reflect(c);
    ASSERT_FALSE(r.ok()) << c;
    EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Unsupported) << c << ": " << r.error().display();
  }
}

}  // namespace
