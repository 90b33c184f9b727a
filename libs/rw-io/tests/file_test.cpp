#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "rw/io/file.hpp"

namespace fs = std::filesystem;

TEST(File, AtomicWriteReplacesAndLeavesNoTemporary) {
  fs::path dir = fs::temp_directory_path() / ("rw-io-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path target = dir / "out.bin";
  const std::vector<std::uint8_t> a = {1, 2, 3}, b = {9};
  ASSERT_TRUE(rw_io::write_file_atomic(target, a).ok());
  ASSERT_TRUE(rw_io::write_file_atomic(target, b).ok());
  EXPECT_EQ(rw_io::read_file(target).value(), b);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  auto missing = rw_io::write_file_atomic(dir / "no-such-dir" / "x", a);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), rw_core::ErrorKind::Io);
  EXPECT_EQ(missing.error().context()[0], "could not write " + (dir / "no-such-dir" / "x").string());
  EXPECT_FALSE(rw_io::read_file(dir / "absent").ok());
  fs::remove_all(dir);
}
