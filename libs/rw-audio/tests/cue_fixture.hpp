// Mounted game data for the cue, speech and music tests: temporary folders
// mounted through the virtual file system, a package whose index records sizes
// and counts its reads, the read audit's lines, and a scripted Pick.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/stream.hpp"
#include "rw/core/audit.hpp"
#include "rw/io/vfs.hpp"
#include "rw/core/testkit/temp_dir.hpp"

namespace cue_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using TempDir = rw_core::testkit::TempDir;

// Game data in a folder named "game" below a temporary folder.
struct GameFolder {
  TempDir dir;
  fs::path root = dir.path() / "game";

  GameFolder() { fs::create_directories(root); }
  void file(const fs::path& relative, std::string_view content = "x") const {
    dir.write(fs::path("game") / relative, content);
  }
  void file(const fs::path& relative, const Bytes& content) const { dir.write(fs::path("game") / relative, content); }
  // A Vfs with the folder mounted at the root.
  rw_io::vfs::Vfs mount() const {
    rw_io::vfs::Vfs vfs;
    EXPECT_TRUE(vfs.add_directory("", root).ok());
    return vfs;
  }
};

// A package whose index records the given sizes; every read answers `payload`
// (or fails) and is counted.
class SizedPackage final : public rw_io::vfs::PackageSource {
 public:
  struct Member {
    std::string name;
    std::uint64_t size;
  };
  explicit SizedPackage(std::vector<Member> members, Bytes payload = {1, 2, 3}, bool fail = false)
      : members_(std::move(members)), payload_(std::move(payload)), fail_(fail) {}

  std::string describe() const override { return "test package"; }
  std::vector<PackageSource::Member> entries() const override {
    std::vector<PackageSource::Member> out;
    for (const auto& m : members_) out.push_back({m.name, m.size});
    return out;
  }
  rw_core::Result<std::vector<std::uint8_t>> read(std::string_view name) const override {
    ++reads;
    if (fail_) return rw_core::Error(rw_core::ErrorKind::Io, "package: cannot read " + std::string(name));
    return payload_;
  }

  mutable std::atomic<int> reads{0};

 private:
  std::vector<Member> members_;
  Bytes payload_;
  bool fail_;
};

// Turns the read audit on, writing to a file of `dir`. The audit is decided
// once per process; ctest runs each test case in a process of its own.
inline fs::path start_audit(const TempDir& dir) {
  const fs::path log = dir.path() / "audit.txt";
  ::setenv("EMBERLANE_READ_AUDIT", log.c_str(), 1);
  EXPECT_TRUE(rw_core::audit::enabled()) << "the audit was decided earlier in this process";
  return log;
}

inline std::vector<std::string> audit_lines(const fs::path& log) {
  std::ifstream in(log);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Answers from a list (0 once it runs out) and records every n asked.
class ScriptedPick final : public rw_audio::stream::Pick {
 public:
  explicit ScriptedPick(std::vector<std::size_t> answers = {}) : answers_(std::move(answers)) {}
  std::size_t pick(std::size_t n) override {
    asked.push_back(n);
    return next_ < answers_.size() ? answers_[next_++] : 0;
  }
  std::vector<std::size_t> asked;

 private:
  std::vector<std::size_t> answers_;
  std::size_t next_ = 0;
};

}  // namespace cue_test
