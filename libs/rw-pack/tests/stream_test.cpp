#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/archive.hpp"
#include "rw/pack/stream.hpp"

namespace {

using rw_pack::Archive;
using rw_pack::PackError;
using rw_pack::stream::PackedEntry;
using rw_pack::stream::Range;
using rw_pack::stream::StreamInput;

bool always(std::uint64_t) { return true; }

struct Sources {
  fx::TempDir dir;
  std::vector<StreamInput> inputs;
  Sources() {
    auto big = dir.file("src/big.txt", fx::Bytes(5000, 't'));
    inputs = {
        {"Music\\Theme.ogg", dir.file("src/theme.ogg", fx::Bytes(3000, 0)), std::nullopt, std::nullopt},
        {"shader.txt", dir.file("src/shader.txt", fx::Bytes(63, 's')), std::nullopt, std::nullopt},
        {"shader64.txt", dir.file("src/shader64.txt", fx::Bytes(64, 's')), std::nullopt, std::nullopt},
        {"a.png/readme", dir.file("src/readme", fx::Bytes(100, 'r')), std::nullopt, std::nullopt},
        {"slice.txt", big, Range{100, 2000}, std::nullopt},
        {"nothing", big, Range{100, 0}, std::nullopt},
    };
  }
};

TEST(PackStream, ExtensionRule) {
  for (const char* name : {"music/theme.ogg", "textures/a.ktx2", "sub/pack.elpak", "x.h264", "v.webm", "a.jpeg"})
    EXPECT_TRUE(rw_pack::stream::stored_by_extension(name)) << name;
  for (const char* name : {"a.png/readme", "shader.txt", "noext", "a.oggx", "a.og", "png"})
    EXPECT_FALSE(rw_pack::stream::stored_by_extension(name)) << name;
}

TEST(PackStream, PackThenVerify) {
  Sources s;
  auto out = s.dir / "out.elpak";
  std::vector<std::uint64_t> seen;
  auto report = rw_pack::stream::pack_files(out, s.inputs, [&](std::uint64_t n) {
    seen.push_back(n);
    return true;
  });
  ASSERT_TRUE(report.ok()) << report.error().display();
  EXPECT_EQ(report->bytes, std::filesystem::file_size(out));
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{100, 3000, 0, 63, 64, 2000}));  // name order
  const std::vector<PackedEntry> want = {
      {"a.png/readme", 100, report->entries[0].stored_size, true},
      {"music/theme.ogg", 3000, 3000, false},
      {"nothing", 0, 0, false},
      {"shader.txt", 63, 63, false},
      {"shader64.txt", 64, report->entries[4].stored_size, true},
      {"slice.txt", 2000, report->entries[5].stored_size, true},
  };
  EXPECT_EQ(report->entries, want);
  EXPECT_LT(report->entries[4].stored_size, 64u);

  auto a = Archive::open(out);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->read("slice.txt").value(), fx::Bytes(2000, 't'));
  EXPECT_EQ(std::filesystem::exists(s.dir / "out.elpak.tmp"), false);

  // Verification does not depend on the order of the inputs.
  auto shuffled = s.inputs;
  std::reverse(shuffled.begin(), shuffled.end());
  EXPECT_EQ(rw_pack::stream::verify_files(out, shuffled, always).value(), 6u);

  auto fewer = s.inputs;
  fewer.pop_back();
  EXPECT_EQ(rw_pack::stream::verify_files(out, fewer, always).error(),
            PackError::malformed("the archive holds 6 entries, 5 files were packed"));

  fx::write_file(s.inputs[2].path, fx::Bytes(64, 'S'));
  EXPECT_EQ(rw_pack::stream::verify_files(out, s.inputs, always).error(),
            PackError::corrupt("'shader64.txt' differs from its source file"));
}

TEST(PackStream, EmptyListMakesTheBareHeader) {
  fx::TempDir dir;
  auto out = dir / "e.elpak";
  auto report = rw_pack::stream::pack_files(out, {}, always);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(fx::read_file(out), fx::package({}));
  EXPECT_EQ(rw_pack::stream::verify_files(out, {}, always).value(), 0u);
}

TEST(PackStream, FailuresLeaveThePreviousPackageAndNoTemporaryFile) {
  Sources s;
  auto out = s.dir / "out.elpak";
  const fx::Bytes previous = fx::package({{"old", fx::bytes_of("old")}});
  fx::write_file(out, previous);
  auto beyond = s.inputs;
  beyond.push_back({"past.txt", s.inputs[1].path, Range{10, 100}, std::nullopt});
  auto twice = s.inputs;
  twice.push_back({"Shader.TXT", s.inputs[1].path, std::nullopt, std::nullopt});
  auto gone = s.inputs;
  gone.push_back({"gone", s.dir / "missing", std::nullopt, std::nullopt});

  struct Case {
    std::vector<StreamInput> inputs;
    bool cancel;
    rw_pack::PackError::Kind kind;
    std::string prefix;
  } cases[] = {
      {s.inputs, true, PackError::Kind::Io, "cancelled"},
      {beyond, false, PackError::Kind::Io, "read " + s.inputs[1].path.string() + ": "},
      {twice, false, PackError::Kind::Malformed, "'shader.txt' is in the archive twice"},
      {gone, false, PackError::Kind::Io, "read " + (s.dir / "missing").string() + ": "},
  };
  for (auto& c : cases) {
    auto r = rw_pack::stream::pack_files(out, c.inputs, [&](std::uint64_t) { return !c.cancel; });
    ASSERT_FALSE(r.ok()) << c.prefix;
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().text().rfind(c.prefix, 0), 0u) << r.error().text();
    EXPECT_EQ(fx::read_file(out), previous);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "out.elpak.tmp"));
  }
}

TEST(PackStream, UnfinishedFileHasZerosWhereTheHeaderGoes) {
  fx::TempDir dir;
  auto src = dir.file("noise.bin", fx::random_bytes(3 << 20));
  std::optional<fx::Bytes> head;
  auto r = rw_pack::stream::pack_files(dir / "p.elpak", {{"noise.bin", src, std::nullopt, std::nullopt}},
                                       [&](std::uint64_t) {
                                         fx::Bytes partial = fx::read_file(dir / "p.elpak.tmp");
                                         head = fx::Bytes(partial.begin(), partial.begin() + 136);
                                         return false;
                                       });
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head, fx::Bytes(136, 0));  // header block and the one index record
}

TEST(PackStream, OversizedSourceIsRefusedBeforeItIsRead) {
  fx::TempDir dir;
  auto path = dir / "huge.bin";
  fx::write_file(path, {});
  std::filesystem::resize_file(path, 1'073'741'825);  // sparse
  auto r = rw_pack::stream::pack_files(dir / "o.elpak", {{"Huge.bin", path, std::nullopt, std::nullopt}}, always);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PackError::limit("'huge.bin' is 1073741825 bytes, the ceiling is 1073741824"));
}

}  // namespace
