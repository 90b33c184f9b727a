// Checks against the retail install named by RUNEWARDEN_CORPUS; skipped
// when it is not set.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "rw/image/block.hpp"
#include "rw/image/detect.hpp"
#include "rw/io/file.hpp"

using namespace rw_image;

namespace {

std::string lower_extension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// Every loose DDS and TGA file of the install is recognised and decodes,
// unless its format is one this library does not decode.
TEST(Corpus, LoosePicturesDecode) {
  const char* root = std::getenv("RUNEWARDEN_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "RUNEWARDEN_CORPUS is not set";
  std::size_t decoded = 0, unsupported = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = lower_extension(it->path());
    if ((ext != ".dds" && ext != ".tga") || !it->is_regular_file()) continue;
    auto bytes = rw_io::read_file(it->path()).value();
    EXPECT_TRUE(detect(bytes).has_value()) << it->path();
    auto img = decode(bytes);
    if (img.ok()) {
      ++decoded;
      auto shape = probe_shape(bytes).value();
      EXPECT_EQ(shape.width, img->width) << it->path();
      if (ext == ".dds") {
        auto blocks = BlockImage::parse(bytes);
        if (blocks.ok()) {
          EXPECT_EQ(blocks->decode_mip0().value().rgba, img->rgba) << it->path();
        }
      }
    } else {
      EXPECT_EQ(img.error().kind(), rw_core::ErrorKind::Unsupported) << it->path() << ": " << img.error().display();
      ++unsupported;
    }
  }
  std::printf("decoded %zu pictures, %zu of unsupported formats\n", decoded, unsupported);
}
