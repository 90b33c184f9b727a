// Test-side builders of package and ZIP files, written from the byte layouts
// (independent of the library's own writers), and scratch folders.
#pragma once

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include "rw/core/testkit/temp_dir.hpp"

namespace fx {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline void put(Bytes& b, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_at(Bytes& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t crc(const Bytes& b) {
  return static_cast<std::uint32_t>(::crc32(0, b.data(), static_cast<uInt>(b.size())));
}
inline Bytes zstd(const Bytes& b) {
  Bytes out(ZSTD_compressBound(b.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), b.data(), b.size(), 3));
  return out;
}
inline Bytes random_bytes(std::size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// One package member as it goes into the file.
struct Member {
  std::string name;
  Bytes original;
  bool zstd = false;
};

// Fields a test may spoil; by default everything is consistent.
struct PackageOptions {
  std::uint32_t version = 1;
  std::uint64_t reserved = 0;
  bool sort = true;
};

// A package laid out as header, index, name pool, payloads.
inline Bytes package(std::vector<Member> members, const PackageOptions& opt = {}) {
  if (opt.sort)
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
  const std::uint64_t n = members.size();
  Bytes pool;
  std::vector<Bytes> stored;
  for (const auto& m : members) {
    pool.insert(pool.end(), m.name.begin(), m.name.end());
    stored.push_back(m.zstd ? zstd(m.original) : m.original);
  }
  const std::uint64_t index_at = 80, pool_at = 80 + 56 * n, payload_at = pool_at + pool.size();
  Bytes out;
  out.insert(out.end(), {0x45, 0x4C, 0x50, 0x41, 0x43, 0x4B, 0x00, 0x01});
  put(out, opt.version, 4);
  put(out, 1, 4);
  put(out, n, 8);
  put(out, index_at, 8);
  put(out, 56 * n, 8);
  put(out, payload_at, 8);
  put(out, pool_at, 8);
  put(out, pool.size(), 8);
  put(out, opt.reserved, 8);
  put(out, static_cast<std::uint32_t>(::crc32(0, out.data(), 72)), 4);
  put(out, 0, 4);
  std::uint64_t name_at = 0, data_at = payload_at;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    put(out, name_at, 4);
    put(out, m.name.size(), 2);
    put(out, m.zstd ? 1 : 0, 1);
    put(out, 0, 1);
    put(out, data_at, 8);
    put(out, stored[i].size(), 8);
    put(out, m.original.size(), 8);
    put(out, crc(m.original), 4);
    out.insert(out.end(), 20, 0);
    name_at += m.name.size();
    data_at += stored[i].size();
  }
  out.insert(out.end(), pool.begin(), pool.end());
  for (const auto& s : stored) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Rewrites the header's crc32 after a test changed header bytes.
inline void reseal(Bytes& pkg) { put_at(pkg, 72, ::crc32(0, pkg.data(), 72), 4); }

// Byte offset of record i's field at `field` (record-relative).
inline std::size_t record_at(std::size_t i, std::size_t field = 0) { return 80 + 56 * i + field; }

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder under the temporary directory, removed with its contents.
// A temporary folder with the package tests' own file writer and listing.
class TempDir : public rw_core::testkit::TempDir {
 public:
  TempDir() : rw_core::testkit::TempDir("rw-pack-test") {}
  std::filesystem::path file(std::string_view name, const Bytes& content) const {
    auto p = path() / name;
    std::filesystem::create_directories(p.parent_path());
    write_file(p, content);
    return p;
  }
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Runs a shell command; its exit status.
inline int run(const std::string& cmd) { return std::system(cmd.c_str()); }
inline bool have(const std::string& tool) { return run("command -v " + tool + " >/dev/null 2>&1") == 0; }

}  // namespace fx
