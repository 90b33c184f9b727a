// Our DDS and BC7 output read back by the system's Python imaging library and
// by ImageMagick, where they are installed; the tests skip otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pictures.hpp"
#include "rw/image/bc7_encoder.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/block.hpp"
#include "rw/image/dds.hpp"
#include "rw/image/dds_write.hpp"
#include "rw/core/testkit/temp_dir.hpp"

using namespace rw_image;
namespace fs = std::filesystem;

namespace {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

Bytes slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const char* python_with_pil() {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    if (run(std::string(py) + " -c 'import PIL.Image'")) return py;
  }
  return nullptr;
}

// The first level of a DDS file as RGBA8, decoded by the Python imaging library.
Bytes pil_decode(const char* py, const fs::path& dds, const fs::path& raw) {
  const std::string script = "import sys; from PIL import Image; "
                             "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())";
  if (!run(std::string(py) + " -c \"" + script + "\" " + dds.string() + " " + raw.string())) return {};
  return slurp(raw);
}

using TempDir = rw_core::testkit::TempDir;

// A one-level DDS file with a DX10 header naming BC7 (UNORM).
Bytes bc7_dds(const Bytes& blocks, std::uint32_t w, std::uint32_t h) {
  DdsHeader hd;
  hd.size = 124;
  hd.flags = 0x81007;
  hd.width = w, hd.height = h;
  hd.pitch_or_linear_size = static_cast<std::uint32_t>(blocks.size());
  hd.mip_map_count = 1;
  hd.pixel_format.size = 32;
  hd.pixel_format.flags = 4;
  hd.pixel_format.four_cc = {'D', 'X', '1', '0'};
  hd.caps = 0x1000;
  hd.dx10 = Dx10Header{98, 3, 0, 1, 0};
  Bytes out{'D', 'D', 'S', ' '};
  Bytes header = hd.encode();
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

}  // namespace

TEST(CrossCheck, DdsFilesDecodeAlikeInOtherReaders) {
  const char* py = python_with_pil();
  const bool magick = run("convert -version");
  if (py == nullptr && !magick) GTEST_SKIP() << "neither the Python imaging library nor ImageMagick is installed";
  TempDir tmp;
  const std::uint32_t w = 20, h = 12;
  using F = dds_write::DdsWriteFormat;
  for (auto [format, kind] : {std::pair{F::Dxt1, pictures::Kind::Waves}, std::pair{F::Dxt3, pictures::Kind::Cutout},
                              std::pair{F::Dxt5, pictures::Kind::SoftAlpha}, std::pair{F::Bgra8, pictures::Kind::SoftAlpha}}) {
    SCOPED_TRACE(static_cast<int>(format));
    Bytes src = pictures::make(kind, w, h);
    Bytes file = dds_write::write_dds(src, w, h, format, true).value();
    const fs::path dds = tmp.path() / "level.dds", raw = tmp.path() / "level.raw";
    spit(dds, file);
    Bytes ours = Dds::parse(file).value().decode().value().rgba;
    // Readers round the in-between palette colours each their own way, by
    // one step at most; uncompressed texels must match exactly.
    const int slack = format == F::Bgra8 ? 0 : 1;
    auto expect_alike = [&](const Bytes& theirs, const char* who) {
      ASSERT_EQ(theirs.size(), ours.size()) << who;
      for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_LE(std::abs(theirs[i] - ours[i]), slack) << who << " " << i;
    };
    if (py != nullptr) expect_alike(pil_decode(py, dds, raw), "python imaging");
    if (magick) {
      ASSERT_TRUE(run("convert " + dds.string() + " -depth 8 rgba:" + raw.string()));
      expect_alike(slurp(raw), "imagemagick");
    }
  }
}

TEST(CrossCheck, Bc7BlocksDecodeAlikeInThePythonImagingLibrary) {
  const char* py = python_with_pil();
  if (py == nullptr) GTEST_SKIP() << "the Python imaging library is not installed";
  TempDir tmp;
  const std::uint32_t w = 32, h = 32;
  for (auto kind : {pictures::Kind::Waves, pictures::Kind::Noise, pictures::Kind::Cutout, pictures::Kind::SoftAlpha}) {
    SCOPED_TRACE(pictures::name(kind));
    Bytes src = pictures::make(kind, w, h);
    Bytes blocks = bc_encode::encode_bc7(src, w, h, kind == pictures::Kind::Cutout || kind == pictures::Kind::SoftAlpha,
                                         bc7_encoder::compressor(1));
    Bytes file = bc7_dds(blocks, w, h);
    const fs::path dds = tmp.path() / "bc7.dds", raw = tmp.path() / "bc7.raw";
    spit(dds, file);
    BlockImage image;
    image.levels.push_back({blocks, w, h});
    image.format = PixelFormat::bc7();
    image.width = w, image.height = h;
    EXPECT_EQ(pil_decode(py, dds, raw), image.decode_mip0().value().rgba);
  }
}
