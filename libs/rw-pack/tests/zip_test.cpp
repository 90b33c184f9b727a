#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rw/pack/format.hpp"
#include "rw/pack/zip.hpp"
#include "zip_fixture.hpp"

namespace {

using rw_core::ErrorKind;
using rw_pack::Zip;

fx::Bytes lines(int n) {
  fx::Bytes out;
  for (int i = 0; i < n; ++i) {
    std::string l = "row " + std::to_string(i % 97) + " of a text member\n";
    out.insert(out.end(), l.begin(), l.end());
  }
  return out;
}

Zip open_image(const fx::TempDir& dir, const fx::Bytes& image) {
  auto z = Zip::open(dir.file("t.zip", image));
  if (!z.ok()) ADD_FAILURE() << z.error().display();
  return std::move(z).value();
}

const rw_pack::zip::Member& member(const Zip& z, std::string_view name) {
  for (const auto& m : z.members())
    if (m.name == name) return m;
  ADD_FAILURE() << "no member " << name;
  return z.members().front();
}

TEST(PackZip, ReadsStoredDeflatedAndDescriptorMembers) {
  fx::TempDir dir;
  const fx::Bytes text = lines(400);
  Zip z = open_image(dir, fx::zip_image({
                              {"stored.txt", text},
                              {"deflated.txt", text, 8},
                              {"described.txt", text, 8, 8},
                              {"textures/", {}},
                              {"Textures\\stone.png", fx::bytes_of("png")},
                              {"bad\xFFname", fx::bytes_of("x")},
                              {"empty.bin", {}, 8},
                          },
                                                  {std::string(300, 'c')}));
  ASSERT_EQ(z.members().size(), 7u);
  EXPECT_EQ(z.members()[0].name, "stored.txt");
  for (const char* name : {"stored.txt", "deflated.txt", "described.txt"})
    EXPECT_EQ(z.read(member(z, name)).value(), text) << name;
  EXPECT_TRUE(member(z, "textures/").is_dir());
  EXPECT_FALSE(member(z, "stored.txt").is_dir());
  EXPECT_EQ(z.read(member(z, "textures/")).value(), fx::Bytes{});
  EXPECT_EQ(member(z, "Textures/stone.png").path, "Textures/stone.png");
  EXPECT_EQ(z.read(member(z, "bad\xEF\xBF\xBDname")).value(), fx::bytes_of("x"));
  EXPECT_EQ(z.read(member(z, "empty.bin")).value(), fx::Bytes{});
}

TEST(PackZip, FindsTheEndRecord) {
  fx::TempDir dir;
  EXPECT_TRUE(open_image(dir, fx::zip_image({})).members().empty());
  // The longest comment is searched through.
  Zip z = open_image(dir, fx::zip_image({{"a", fx::bytes_of("a")}}, {std::string(65535, 'c')}));
  EXPECT_EQ(z.members().size(), 1u);
  // A comment holding an end record of its own: the one nearest the end wins.
  std::string comment(1000, 'c');
  comment.replace(900, 22, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(open_image(dir, fx::zip_image({{"a", fx::bytes_of("a")}}, {comment})).members().empty());

  for (const fx::Bytes& junk : {fx::Bytes(21, 0), fx::Bytes(5000, 'z')}) {
    auto r = Zip::open(dir.file("junk.zip", junk));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), rw_core::Error(ErrorKind::Parse, "not a ZIP archive (no end-of-central-directory record)"));
  }
  fx::Bytes outside = fx::zip_image({{"a", fx::bytes_of("a")}});
  fx::put_at(outside, outside.size() - 6, 1000, 4);  // central directory offset
  auto r = Zip::open(dir.file("o.zip", outside));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), rw_core::Error(ErrorKind::Parse, "the central directory is out of bounds (1 members, 47 bytes at 1000)"));

  auto missing = Zip::open(dir / "none.zip");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().context()[0], "open " + (dir / "none.zip").string());
}

TEST(PackZip, RefusesUnsafeAndDamagedMembers) {
  fx::TempDir dir;
  const fx::Bytes text = lines(200);
  fx::Bytes overlong = text;
  overlong.insert(overlong.end(), 1000, 'x');
  Zip z = open_image(dir, fx::zip_image({
                              {"../x", fx::bytes_of("x")},
                              {"/abs", fx::bytes_of("x")},
                              {"C:\\win", fx::bytes_of("x")},
                              {"a/../../b", fx::bytes_of("x")},
                              {std::string("nu\0l", 4), fx::bytes_of("x")},
                              {"badcrc", text, 8, 0, 0x12345678},
                              {"overlong", text, 8, 0, std::nullopt, std::nullopt, fx::raw_deflate(overlong)},
                              {"short", text, 8, 0, std::nullopt, text.size() + 1},
                              {"secret", text, 0, 1},
                              {"method14", text, 14},
                              {"huge", {}, 0, 0, std::nullopt, 2'147'483'649ull},
                              {"claims", text, 8, 0, std::nullopt, 2'000'000'000ull},
                          }));
  struct Case {
    const char* name;
    ErrorKind kind;
    std::string line;
  } cases[] = {
      {"../x", ErrorKind::Parse, "../x: the name is not a safe relative path"},
      {"/abs", ErrorKind::Parse, "/abs: the name is not a safe relative path"},
      {"C:/win", ErrorKind::Parse, "C:/win: the name is not a safe relative path"},
      {"a/../../b", ErrorKind::Parse, "a/../../b: the name is not a safe relative path"},
      {"badcrc", ErrorKind::Parse, "badcrc: crc32 " + rw_pack::hex8(fx::crc(text)) + ", recorded 0x12345678"},
      {"overlong", ErrorKind::Parse,
       "overlong: inflate: inflates past its recorded size of " + std::to_string(text.size()) + " bytes"},
      {"short", ErrorKind::Parse,
       "short: inflates to " + std::to_string(text.size()) + " bytes, " + std::to_string(text.size() + 1) + " recorded"},
      {"secret", ErrorKind::Unsupported, "secret is encrypted"},
      {"method14", ErrorKind::Unsupported, "method14: compression method 14 is not read (stored and deflate are)"},
      {"huge", ErrorKind::Unsupported, "huge is larger than this reader inflates (2147483649 bytes)"},
      // A small stream claiming a large size fails without holding that size.
      {"claims", ErrorKind::Parse, "claims: inflates to " + std::to_string(text.size()) + " bytes, 2000000000 recorded"},
  };
  for (const auto& c : cases) {
    auto r = z.read(member(z, c.name));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), rw_core::Error(c.kind, c.line));
  }
  EXPECT_EQ(z.members()[4].path, std::nullopt);  // the NUL name
}

TEST(PackZip, SafePaths) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"a/b/c.txt", "a/b/c.txt"}, {"./a//b/", "a/b"}, {"dir/", "dir"}, {"a\\b", "a/b"}, {"..x/y..", "..x/y.."},
      {"..", std::nullopt},       {"a/..", std::nullopt}, {"/a", std::nullopt}, {"\\a", std::nullopt},
      {"d:x", std::nullopt},      {"", std::nullopt},     {"./", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rw_pack::zip::safe_relative_path(c.in), c.out) << c.in;
}

TEST(PackZip, Zip64BeyondFourGiB) {
  fx::TempDir dir;
  const std::uint64_t base = 4'295'000'000ull;  // past 2^32
  const fx::Bytes text = lines(300);
  const fx::Bytes image = fx::zip_image({{"far.txt", text, 8}, {"far.bin", fx::bytes_of("stored")}}, {.zip64 = true}, base);
  auto path = dir / "big.zip";
  fx::write_sparse(path, image, base);
  auto z = Zip::open(path);
  ASSERT_TRUE(z.ok()) << z.error().display();
  ASSERT_EQ(z->members().size(), 2u);
  EXPECT_EQ(z->members()[0].offset, base);
  EXPECT_EQ(z->read(z->members()[0]).value(), text);
  EXPECT_EQ(z->read(z->members()[1]).value(), fx::bytes_of("stored"));
  if (fx::have("unzip")) {
    ASSERT_EQ(fx::run("unzip -p " + path.string() + " far.txt > " + (dir / "u").string() + " 2>/dev/null"), 0);
    EXPECT_EQ(fx::read_file(dir / "u"), text);
  }
}

// Archives made by other tools read back as `unzip -p` extracts them.
TEST(PackZip, MatchesUnzipOnToolMadeArchives) {
  if (!fx::have("zip") || !fx::have("unzip") || !fx::have("python3")) GTEST_SKIP() << "zip, unzip or python3 missing";
  fx::TempDir dir;
  dir.file("in/text.txt", lines(3000));
  dir.file("in/noise.bin", fx::random_bytes(70000));
  dir.file("in/sub/empty", {});
  const std::string d = dir.path().string();
  ASSERT_EQ(fx::run("cd " + d + "/in && zip -q -r ../deflate.zip . && zip -q -0 -r ../stored.zip . && "
                    "(head -c 60000 /dev/zero | tr '\\0' c) | zip -q -z ../deflate.zip"),
            0);
  ASSERT_EQ(fx::run("cd " + d + "/in && python3 - <<'PY' > ../stream.zip\n"
                    "import sys, zipfile\n"
                    "class Pipe:\n"
                    "    def __init__(s, f): s.f, s.n = f, 0\n"
                    "    def write(s, b): s.f.write(b); s.n += len(b); return len(b)\n"
                    "    def tell(s): return s.n\n"
                    "    def flush(s): s.f.flush()\n"
                    "with zipfile.ZipFile(Pipe(sys.stdout.buffer), 'w') as z:\n"
                    "    for n in ['text.txt', 'noise.bin', 'sub/empty']:\n"
                    "        with open(n, 'rb') as f, z.open(n, 'w') as o: o.write(f.read())\n"
                    "    z.writestr(zipfile.ZipInfo('plain.txt'), b'stored by zipfile', zipfile.ZIP_STORED)\n"
                    "    z.writestr('packed.txt', b'deflated by zipfile ' * 50, zipfile.ZIP_DEFLATED)\n"
                    "PY"),
            0);
  for (const char* archive : {"deflate.zip", "stored.zip", "stream.zip"}) {
    auto z = Zip::open(dir / archive);
    ASSERT_TRUE(z.ok()) << archive << ": " << z.error().display();
    ASSERT_GE(z->members().size(), 3u) << archive;
    for (const auto& m : z->members()) {
      if (m.is_dir()) continue;
      auto got = z->read(m);
      ASSERT_TRUE(got.ok()) << archive << " " << m.name << ": " << got.error().display();
      ASSERT_EQ(fx::run("unzip -p " + (dir / archive).string() + " '" + m.name + "' > " + d + "/want"), 0);
      EXPECT_EQ(*got, fx::read_file(dir / "want")) << archive << " " << m.name;
    }
  }
}

}  // namespace
